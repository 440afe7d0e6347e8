#pragma once
// A source file in memory whose bytes [from, to) the system fails to read,
// as on a disk with bad sectors: every read that touches them raises what
// the file stream raises for EIO. Reads go through small windows, so that
// the bytes before the bad ones read as usual.
//
//   analyst.LoadFromStream(std::make_unique<TBadSectorStream>(bytes, 5000, 5001));

#include <cstdint>
#include <string>

#include "platform/Streams.h"

class TBadSectorStream final : public TStream {
  public:
    TBadSectorStream(std::string bytes, std::int64_t from, std::int64_t to);

    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(Bytes_.size()); }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;

  protected:
    bool Underflow() override;

  private:
    const std::uint8_t* Data() const;
    const std::string Bytes_;
    const std::int64_t From_;
    const std::int64_t To_;
};

// The message a failed read of the source gives.
std::string ReadFailureMessage();
