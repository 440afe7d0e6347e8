#pragma once
// Byte streams: the one abstraction through which all PDF data is read and
// written. Single-byte reads and one-byte backward steps go through an
// inline window over the stream's data, so the scanner's byte-at-a-time
// reading costs a compare and an increment; only the end of the window
// calls out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIdentity.h"

class TStream {
  public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;

    // Reads up to count bytes; returns how many were read (0 at the end).
    // A file whose bytes the system fails to read raises EReadFailure here
    // and in every read below; EReadError always means the data ended.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::size_t count);
    virtual void Write(const void* buffer, std::size_t count) = 0;
    void WriteText(std::string_view text) { Write(text.data(), text.size()); }
    // Copies count bytes from source's position into this stream; raises
    // EReadError when the source ends first.
    virtual void CopyFrom(TStream& source, std::int64_t count);

    // One byte, or -1 at the end of the data.
    int ReadByte() {
        if (cur_ < end_) return *cur_++;
        return ReadByteSlow();
    }
    // One byte, or EReadError at the end of the data.
    std::uint8_t ReadByteExact() {
        if (cur_ < end_) return *cur_++;
        return ReadByteExactSlow();
    }
    // Steps the position back by one byte (never before 0).
    void StepBack() {
        if (cur_ > begin_) {
            --cur_;
            return;
        }
        const std::int64_t position = Position();
        if (position > 0) SetPosition(position - 1);
    }
    // Moves the position by delta bytes (which may be negative).
    void Seek(std::int64_t delta) { SetPosition(Position() + delta); }

    // Runs of bytes, a window at a time, for scanners that would otherwise
    // read them one by one. `stop` is a table of 256 flags. Both leave the
    // stream on the first byte whose flag is set and return it, or return -1
    // at the end of the data.
    // Passes over bytes whose flag is clear.
    int SkipUntil(const bool* stop) {
        const std::uint8_t* p = cur_;
        const std::uint8_t* const end = end_;
        while (p < end && !stop[*p]) ++p;
        cur_ = p;
        if (p < end) return *p;
        return SkipUntilSlow(stop);
    }
    // Appends bytes whose flag is clear to `out`.
    int AppendUntil(std::string& out, const bool* stop) {
        const std::uint8_t* const start = cur_;
        const std::uint8_t* p = start;
        const std::uint8_t* const end = end_;
        while (p < end && !stop[*p]) ++p;
        out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
        cur_ = p;
        if (p < end) return *p;
        return AppendUntilSlow(out, stop);
    }

  protected:
    // Makes the window cover the current position; false at the end of data.
    virtual bool Underflow() = 0;

    // The readable window: begin_ .. end_, cur_ is the current position.
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* cur_ = nullptr;
    const std::uint8_t* end_ = nullptr;

  private:
    int ReadByteSlow();
    std::uint8_t ReadByteExactSlow();
    int SkipUntilSlow(const bool* stop);
    int AppendUntilSlow(std::string& out, const bool* stop);
};

// Puts a stream back where it was when the scope ends, also on an error.
class TPositionGuard {
  public:
    explicit TPositionGuard(TStream& stream) : stream_(stream), position_(stream.Position()) {}
    ~TPositionGuard() { stream_.SetPosition(position_); }
    TPositionGuard(const TPositionGuard&) = delete;
    TPositionGuard& operator=(const TPositionGuard&) = delete;

  private:
    TStream& stream_;
    const std::int64_t position_;
};

// A growable stream in memory.
class TMemoryStream final : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes);

    std::int64_t Position() const override { return cur_ - begin_; }
    void SetPosition(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    void Clear();
    // Makes room for `size` bytes, so that writing them allocates once.
    void Reserve(std::size_t size);

    const std::uint8_t* Memory() const { return data_.data(); }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }

  protected:
    bool Underflow() override { return false; }

  private:
    void ResetWindow(std::size_t position);
    std::vector<std::uint8_t> data_;
};

// A file on disk. Opened for reading, others may read it but not take it for
// writing (POSIX: a shared flock; Windows: FILE_SHARE_READ only); created
// for writing, it is this stream's alone (an exclusive flock; no sharing).
// Both read and write go through a large buffer. Only regular files are
// opened: anything else (a folder, a FIFO, a device such as NUL or COM1) is
// refused before it is touched.
class TFileStream final : public TStream {
  public:
    // CreateNew is Create that fails when a file of that name exists.
    enum class Mode { OpenRead, Create, CreateNew };
    // Raises EFOpenError (OpenRead) or EFCreateError (Create) on failure; the
    // message names `shownName` (the path when it is empty) and the cause.
    TFileStream(const std::string& path, Mode mode, const std::string& shownName = {});
    ~TFileStream() override;

    // A file for writing in `folder` that has no name yet, so that nothing
    // is left behind should the process die; LinkAs names it. Returns null
    // when the system or the folder's file system cannot make such files
    // (always on Windows); raises
    // EFCreateError naming `shownName` on any other failure.
    static std::unique_ptr<TFileStream> CreateUnnamed(const std::string& folder,
                                                      const std::string& shownName);
    // A character device (/dev/null, a terminal) opened for writing as it
    // is: nothing is created, truncated or locked, and bytes go out in
    // order. Raises EFCreateError naming `shownName` with the cause.
    static std::unique_ptr<TFileStream> OpenDevice(const std::string& path,
                                                   const std::string& shownName);
    // Standard output (a pipe, a file, a device), written in order from
    // where it stands; closing it leaves the process's descriptor open.
    static std::unique_ptr<TFileStream> StandardOutput();

    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Size() const override;
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    void CopyFrom(TStream& source, std::int64_t count) override;
    // Writes out what is buffered; raises EWriteError on failure.
    void Flush();
    // Flushes and closes; raises EWriteError when the data could not be
    // written. The destructor closes quietly.
    void Close();
    // Flushes and waits until the data is on the disk; raises EWriteError.
    void Sync();
    // Gives an unnamed file (CreateUnnamed) the name `path`, which must not
    // exist; raises EFCreateError naming the shown name.
    void LinkAs(const std::string& path);
    // Takes the permission bits of the file at `path`, when there is one.
    void KeepPermissionsOf(const std::string& path);

    const std::string& FileName() const { return path_; }
    // The file as it was when opened for reading: FileIdentity of the name
    // differs from it once the file was replaced or rewritten since.
    const TFileIdentity& Identity() const { return identity_; }

  protected:
    bool Underflow() override;

  private:
    struct UnnamedTag {};
    TFileStream(UnnamedTag, std::intptr_t handle, const std::string& shownName);
    // Sequential streams (devices, standard output) write in order at the
    // handle's own position, as they have no offsets, and are never synced
    // to a disk.
    struct SequentialTag {};
    TFileStream(SequentialTag, std::intptr_t handle, const std::string& shownName);

    // Reading keeps a few aligned blocks, so that a reader moving between
    // distant objects (a page and its contents) reads each block once.
    static constexpr std::size_t kReadBlockSize = 32 * 1024;
    static constexpr std::size_t kReadBlockCount = 8;
    static constexpr std::size_t kReadBufferSize = kReadBlockSize * kReadBlockCount;
    static constexpr std::size_t kWriteBufferSize = 1024 * 1024;
    static constexpr std::int64_t kWritebackStep = 8 * 1024 * 1024;

    struct ReadBlock {
        std::int64_t start = -1;  // file offset of the block's first byte; -1: empty
        std::int64_t size = 0;    // bytes of the file it holds
        std::uint64_t lastUse = 0;
    };

    bool ShowBlockAt(std::int64_t position);
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;
    void WriteAll(const void* buffer, std::size_t count);
    void CopyFromFile(TFileStream& source, std::int64_t count);
    void StartWriteback();

    std::string path_;
    std::string shownName_;      // the name that messages give
    std::intptr_t handle_ = -1;  // a file descriptor, or a Windows handle
    Mode mode_;
    bool sequential_ = false;
    std::int64_t size_ = 0;              // reading: size at open; writing: high-water mark
    std::int64_t windowStart_ = 0;       // file offset of begin_
    ReadBlock blocks_[kReadBlockCount];  // reading: block i lives at buffer_[i * kReadBlockSize]
    std::uint64_t useCount_ = 0;
    std::int64_t writeOffset_ = 0;     // writing: file offset of the buffered bytes
    std::int64_t writebackStart_ = 0;  // writing: the disk has been asked for what lies before
    std::vector<std::uint8_t> buffer_;
    TFileIdentity identity_;
};
