/*
 * Implements the streams around a window of begin_, cur_ and end_ pointers: TStream's slow paths
 * call Underflow to refill the window and go on from cur_. A TMemoryStream's window is its whole
 * byte vector. A TFileStream in read mode shows one of several cached aligned blocks, and in write
 * mode collects bytes in a buffer that is written at writeOffset_. File access goes through
 * systemfile, whose error helpers defined here attach the system's cause.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/SystemFile.h"

namespace {

const char* const kReadErrorMessage = "ストリーム読み込みエラー";
const char* const kWriteErrorMessage = "ストリーム書き込みエラー";

}  // namespace

namespace systemfile {

std::string OpenErrorMessage(const std::string& name) {
    return "ファイル " + name + " を開けません。";
}

std::string CreateErrorMessage(const std::string& name) {
    return "ファイル " + name + " を作成できません。";
}

void RaiseReadFailure(int error) {
    throw EReadFailure(WithSystemCause(kReadErrorMessage, error, TFileStep::Read));
}

void RaiseWriteError(int error) {
    throw EWriteError(WithSystemCause(kWriteErrorMessage, error, TFileStep::Write));
}

void RaiseWriteError() {
    throw EWriteError(kWriteErrorMessage);
}

}  // namespace systemfile

// ---- TStream -------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    // A count of 0 never calls Read; a short read raises EReadError, the kind that means the data
    // ended early.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(kReadErrorMessage);
}

void TStream::CopyFrom(TStream& source, std::int64_t count) {
    // The block holds at most 1 << 20 bytes however long the copy, so 3 MiB go in three reads and
    // three writes.
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, block.size()));
        source.ReadBuffer(block.data(), n);
        Write(block.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
}

// Refills the window through Underflow and takes its first byte; -1 means the data has ended.
int TStream::ReadByteSlow() {
    if (!Underflow()) return -1;
    return *cur_++;
}

std::uint8_t TStream::ReadByteExactSlow() {
    if (!Underflow()) throw EReadError(kReadErrorMessage);
    return *cur_++;
}

// The window ended inside the run: go on in the next windows.
int TStream::SkipUntilSlow(const bool* stop) {
    // stop is indexed by byte value, so it needs an entry for each of the 256 values. The stopping
    // byte is returned without being consumed, and -1 is returned when the data ends first.
    while (Underflow()) {
        while (cur_ < end_ && !stop[*cur_]) ++cur_;
        if (cur_ < end_) return *cur_;
    }
    return -1;
}

int TStream::AppendUntilSlow(std::string& out, const bool* stop) {
    while (Underflow()) {
        const std::uint8_t* const start = cur_;
        while (cur_ < end_ && !stop[*cur_]) ++cur_;
        // Each window's part of the run is appended before the next refill, because Underflow may
        // replace the bytes that start points into.
        out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(cur_ - start));
        if (cur_ < end_) return *cur_;
    }
    return -1;
}

// ---- TMemoryStream -------------------------------------------------------

TMemoryStream::TMemoryStream(std::string_view bytes)
    : data_(reinterpret_cast<const std::uint8_t*>(bytes.data()),
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()) {
    // The bytes are copied into data_, so the stream does not depend on the view outliving it.
    ResetWindow(0);
}

// Must follow every change to data_, since resizing or reserving may move the storage and leave
// the pointers dangling; the position is clamped to the size.
void TMemoryStream::ResetWindow(std::size_t position) {
    begin_ = data_.data();
    end_ = begin_ + data_.size();
    cur_ = begin_ + std::min(position, data_.size());
}

void TMemoryStream::SetPosition(std::int64_t position) {
    ResetWindow(static_cast<std::size_t>(std::max<std::int64_t>(position, 0)));
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(end_ - cur_));
    if (n != 0) std::memcpy(buffer, cur_, n);
    cur_ += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    const auto position = static_cast<std::size_t>(cur_ - begin_);
    // Writing past the end grows the data, while a write in the middle only overwrites: 4 bytes at
    // position 2 of 10 leave the size at 10.
    if (position + count > data_.size()) data_.resize(position + count);
    std::memcpy(data_.data() + position, buffer, count);
    ResetWindow(position + count);
}

void TMemoryStream::Reserve(std::size_t size) {
    const auto position = static_cast<std::size_t>(cur_ - begin_);
    data_.reserve(size);
    ResetWindow(position);
}

void TMemoryStream::Clear() {
    data_.clear();
    ResetWindow(0);
}

// ---- TFileStream ---------------------------------------------------------

TFileStream::TFileStream(const std::string& path, Mode mode, const std::string& shownName)
    : path_(path),
      shownName_(shownName.empty() ? path : shownName),
      mode_(mode == Mode::CreateNew ? Mode::Create : mode) {
    // CreateNew survives only as the flag passed to OpenForWriting; after that the stream behaves
    // as Create.
    if (mode == Mode::OpenRead) {
        handle_ = systemfile::OpenForReading(path, shownName_);
        size_ = systemfile::SizeOf(handle_);
        identity_ = systemfile::IdentityOf(handle_);
        // ShowBlockAt places slot i at i * kReadBlockSize, so this size must cover every slot. The
        // window starts empty, so the first read goes through Underflow.
        buffer_.resize(kReadBufferSize);
        begin_ = cur_ = end_ = buffer_.data();
    } else {
        handle_ = systemfile::OpenForWriting(path, mode == Mode::CreateNew, shownName_);
        buffer_.reserve(kWriteBufferSize);
    }
}

TFileStream::TFileStream(UnnamedTag, std::intptr_t handle, const std::string& shownName)
    : shownName_(shownName), handle_(handle), mode_(Mode::Create) {
    buffer_.reserve(kWriteBufferSize);
}

// A device or standard output is written in order, not at offsets, and is never synced or written
// back.
TFileStream::TFileStream(SequentialTag, std::intptr_t handle, const std::string& shownName)
    : path_(shownName),
      shownName_(shownName),
      handle_(handle),
      mode_(Mode::Create),
      sequential_(true) {
    buffer_.reserve(kWriteBufferSize);
}

std::unique_ptr<TFileStream> TFileStream::OpenDevice(const std::string& path,
                                                     const std::string& shownName) {
    const systemfile::THandle handle = systemfile::OpenDevice(path, shownName);
    return std::unique_ptr<TFileStream>(new TFileStream(SequentialTag{}, handle, shownName));
}

std::unique_ptr<TFileStream> TFileStream::StandardOutput() {
    const systemfile::THandle handle = systemfile::DuplicateStandardOutput();
    return std::unique_ptr<TFileStream>(new TFileStream(SequentialTag{}, handle, "-"));
}

std::unique_ptr<TFileStream> TFileStream::CreateUnnamed(const std::string& folder,
                                                        const std::string& shownName) {
    const systemfile::THandle handle = systemfile::CreateUnnamedIn(folder, shownName);
    if (handle == systemfile::kNoHandle) return nullptr;
    return std::unique_ptr<TFileStream>(new TFileStream(UnnamedTag{}, handle, shownName));
}

void TFileStream::Sync() {
    Flush();
    // Buffered bytes must reach the file before the system sync; a sequential stream is only
    // flushed.
    if (handle_ != systemfile::kNoHandle && !sequential_) systemfile::Sync(handle_);
}

void TFileStream::LinkAs(const std::string& path) {
    // Flushed first, so that the linked name holds every byte written so far; path_ changes only
    // once LinkAs has returned.
    Flush();
    systemfile::LinkAs(handle_, path, shownName_);
    path_ = path;
}

void TFileStream::KeepPermissionsOf(const std::string& path) {
    if (handle_ != systemfile::kNoHandle) systemfile::CopyPermissions(handle_, path);
}

TFileStream::~TFileStream() {
    if (handle_ == systemfile::kNoHandle) return;
    try {
        Flush();
    } catch (...) {
        // Closing quietly: Close() is the way to learn of a failed write.
    }
    systemfile::CloseQuietly(handle_);
}

void TFileStream::Close() {
    if (handle_ == systemfile::kNoHandle) return;
    // handle_ is cleared before either close, so the destructor, which returns on kNoHandle, never
    // closes the handle again. A failed flush still closes the handle quietly and rethrows.
    const systemfile::THandle handle = handle_;
    try {
        Flush();
    } catch (...) {
        handle_ = systemfile::kNoHandle;
        systemfile::CloseQuietly(handle);
        throw;
    }
    handle_ = systemfile::kNoHandle;
    systemfile::Close(handle);
}
std::int64_t TFileStream::Position() const {
    // In read mode the position is the window's file offset plus the cursor. In write mode it is
    // where the buffered bytes will end: writeOffset_ 100 with 20 bytes buffered gives 120.
    if (mode_ == Mode::OpenRead) return windowStart_ + (cur_ - begin_);
    return writeOffset_ + static_cast<std::int64_t>(buffer_.size());
}

void TFileStream::SetPosition(std::int64_t position) {
    position = std::max<std::int64_t>(position, 0);
    // A write stream flushes at the old offset before moving, so the buffered bytes are not
    // carried to the new one.
    if (mode_ == Mode::Create) {
        Flush();
        writeOffset_ = position;
        return;
    }
    // A position inside the window, including its end, only moves the cursor.
    if (position >= windowStart_ && position <= windowStart_ + (end_ - begin_)) {
        cur_ = begin_ + (position - windowStart_);
        return;
    }
    if (ShowBlockAt(position)) return;
    // Leave the window empty at the new position; the next read fills it.
    begin_ = cur_ = end_ = buffer_.data();
    windowStart_ = position;
}

// Makes the window the cached block that holds `position`, if there is one.
bool TFileStream::ShowBlockAt(std::int64_t position) {
    // A start of -1 marks an empty slot. A block may be shorter than kReadBlockSize at the end of
    // the file, so the window ends where its data does. Each hit stores ++useCount_ in lastUse,
    // and Underflow replaces the slot with the lowest value.
    for (std::size_t i = 0; i < kReadBlockCount; ++i) {
        ReadBlock& block = blocks_[i];
        if (block.start < 0 || position < block.start || position >= block.start + block.size)
            continue;
        block.lastUse = ++useCount_;
        windowStart_ = block.start;
        begin_ = buffer_.data() + i * kReadBlockSize;
        end_ = begin_ + block.size;
        cur_ = begin_ + (position - block.start);
        return true;
    }
    return false;
}

std::int64_t TFileStream::Size() const {
    if (mode_ == Mode::OpenRead) return size_;
    // A write stream's size also covers bytes still in the buffer.
    return std::max(size_, Position());
}

bool TFileStream::Underflow() {
    if (mode_ != Mode::OpenRead || handle_ == systemfile::kNoHandle) return false;
    const std::int64_t position = Position();
    // The end is size_ as measured when the file was opened; the system is not asked again.
    if (position >= size_) return false;
    if (ShowBlockAt(position)) return cur_ < end_;
    // Read the aligned block that holds the position into the least recently
    // used slot; a backward step therefore finds the bytes before it too.
    std::size_t slot = 0;
    for (std::size_t i = 1; i < kReadBlockCount; ++i)
        if (blocks_[i].lastUse < blocks_[slot].lastUse) slot = i;
    // The block starts at the nearest multiple of kReadBlockSize at or below position, so 2 *
    // kReadBlockSize + 5 reads from 2 * kReadBlockSize.
    const std::int64_t start = position - position % static_cast<std::int64_t>(kReadBlockSize);
    ReadBlock& block = blocks_[slot];
    // If ReadAt raises, the slot stays marked empty instead of claiming its old start over
    // overwritten bytes.
    block.start = -1;  // not valid while it is being read
    const std::size_t got = ReadAt(start, buffer_.data() + slot * kReadBlockSize, kReadBlockSize);
    block.start = start;
    block.size = static_cast<std::int64_t>(got);
    // A short read can leave the position outside the block, which makes this false.
    return ShowBlockAt(position) && cur_ < end_;
}

std::size_t TFileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
    return systemfile::ReadAt(handle_, offset, buffer, count);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    if (mode_ != Mode::OpenRead) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = std::min<std::size_t>(count, static_cast<std::size_t>(end_ - cur_));
    if (done != 0) std::memcpy(out, cur_, done);
    cur_ += done;
    if (done == count) return done;
    const std::size_t rest = count - done;
    // A remainder of at least one block is read straight into the caller's buffer; SetPosition
    // then places the window at the new position, on a cached block if one holds it.
    if (rest >= kReadBlockSize) {
        // Large reads bypass the buffer.
        const std::int64_t position = Position();
        const std::size_t got = ReadAt(position, out + done, rest);
        SetPosition(position + static_cast<std::int64_t>(got));
        return done + got;
    }
    // Smaller remainders are copied window by window. Underflow failing at the end leaves a short
    // count, which ReadBuffer turns into EReadError.
    while (done < count && Underflow()) {
        const std::size_t n =
            std::min<std::size_t>(count - done, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(out + done, cur_, n);
        cur_ += n;
        done += n;
    }
    return done;
}

void TFileStream::WriteAll(const void* buffer, std::size_t count) {
    if (sequential_)
        systemfile::WriteInOrder(handle_, buffer, count);
    else
        systemfile::WriteAt(handle_, writeOffset_, buffer, count);
    writeOffset_ += static_cast<std::int64_t>(count);
    // size_ only grows, so rewriting earlier bytes after SetPosition leaves it at the furthest end
    // written.
    size_ = std::max(size_, writeOffset_);
    StartWriteback();
}

// The final sync then finds most of the data on its way to the disk
// already, instead of waiting for all of it at the end.
void TFileStream::StartWriteback() {
    // Writeback of the range from writebackStart_ to size_ starts only once at least
    // kWritebackStep new bytes lie beyond writebackStart_.
    if (sequential_ || size_ - writebackStart_ < kWritebackStep) return;
    systemfile::StartWriteback(handle_, writebackStart_, size_);
    writebackStart_ = size_;
}

void TFileStream::Flush() {
    if (mode_ != Mode::Create || buffer_.empty() || handle_ == systemfile::kNoHandle) return;
    // Emptied whether the write succeeds or not (nothing is written twice),
    // and kept: a second buffer beside the one being written would double
    // what the output costs in memory.
    struct TEmptied {
        std::vector<std::uint8_t>& Buffer;
        ~TEmptied() { Buffer.clear(); }
    } emptied{buffer_};
    WriteAll(buffer_.data(), buffer_.size());
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    if (mode_ != Mode::Create || handle_ == systemfile::kNoHandle)
        throw EWriteError(kWriteErrorMessage);
    // A write that would overflow the buffer flushes it first. A write of at least
    // kWriteBufferSize then goes straight to the file, so the bytes keep their order and the
    // buffer stays within its reserved size.
    if (buffer_.size() + count > kWriteBufferSize) {
        Flush();
        if (count >= kWriteBufferSize) {
            WriteAll(buffer, count);
            return;
        }
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    buffer_.insert(buffer_.end(), in, in + count);
}

void TFileStream::CopyFrom(TStream& source, std::int64_t count) {
    auto* file = dynamic_cast<TFileStream*>(&source);
    // The system copy is used only from a read file stream into a non-sequential write file
    // stream, and only for at least 1 << 16 bytes; anything else takes the generic block copy.
    if (file == nullptr || file->mode_ != Mode::OpenRead || mode_ != Mode::Create || sequential_ ||
        count < (1 << 16)) {
        TStream::CopyFrom(source, count);
        return;
    }
    CopyFromFile(*file, count);
}

// Long stream data goes from file to file inside the system where it can.
void TFileStream::CopyFromFile(TFileStream& source, std::int64_t count) {
    std::int64_t from = source.Position();
    // Raises before anything is written when fewer than count bytes follow the source's position.
    if (from + count > source.size_) throw EReadError(kReadErrorMessage);
    Flush();
    std::int64_t left = count;
    while (left > 0) {
        const std::int64_t n =
            systemfile::CopyRange(source.handle_, from, handle_, writeOffset_, left);
        // A return of 0 or less ends the system copy; whatever is left goes through
        // TStream::CopyFrom from the source's updated position.
        if (n <= 0) break;
        from += n;
        writeOffset_ += n;
        left -= n;
    }
    size_ = std::max(size_, writeOffset_);
    StartWriteback();
    // CopyRange works by offsets and not through the source's window, so the window is moved past
    // the copied bytes here.
    source.SetPosition(from);
    if (left > 0) TStream::CopyFrom(source, left);
}
