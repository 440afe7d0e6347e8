/*
 * Serves an in-memory byte string through a TStream whose window is refilled by Underflow in
 * aligned 4096-byte blocks. Any block that overlaps [From_, To_) throws EReadFailure instead of
 * being exposed. begin_, cur_ and end_ all point into Bytes_. SetPosition clamps to [0, Size] and
 * empties the window, so the next Read calls Underflow for the block that holds the new position.
 */
#include "BadSectorStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"

namespace {

constexpr std::int64_t kWindow = 4096;

// What the system reports for a sector it cannot read.
#ifdef _WIN32
constexpr int kDeviceError = 1117;  // ERROR_IO_DEVICE
#else
constexpr int kDeviceError = EIO;
#endif

}  // namespace

std::string ReadFailureMessage() {
    return WithSystemCause("ストリーム読み込みエラー", kDeviceError, TFileStep::Read);
}

TBadSectorStream::TBadSectorStream(std::string bytes, std::int64_t from, std::int64_t to)
    : Bytes_(std::move(bytes)), From_(from), To_(to) {
    begin_ = cur_ = end_ = Data();
}

const std::uint8_t* TBadSectorStream::Data() const {
    return reinterpret_cast<const std::uint8_t*>(Bytes_.data());
}

std::int64_t TBadSectorStream::Position() const {
    return cur_ - Data();
}

// An empty window at the position: the next read fills it.
void TBadSectorStream::SetPosition(std::int64_t position) {
    begin_ = cur_ = end_ = Data() + std::clamp<std::int64_t>(position, 0, Size());
}

bool TBadSectorStream::Underflow() {
    const std::int64_t position = Position();
    if (position >= Size()) return false;
    // Aligns down to the block start. Position 5000 gives start 4096 and end 8192, or Size if that
    // is smaller. With from 5000 and to 5001 the check below throws, while bytes 0..4095 still
    // read.
    const std::int64_t start = position - position % kWindow;
    const std::int64_t end = std::min(start + kWindow, Size());
    if (start < To_ && end > From_) throw EReadFailure(ReadFailureMessage());
    begin_ = Data() + start;
    end_ = Data() + end;
    return true;
}

std::size_t TBadSectorStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count && (cur_ < end_ || Underflow())) {
        const auto n = std::min<std::size_t>(count - done, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(out + done, cur_, n);
        cur_ += n;
        done += n;
    }
    return done;
}

void TBadSectorStream::Write(const void*, std::size_t) {
    throw EWriteError("ストリーム書き込みエラー");
}
