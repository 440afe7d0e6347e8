#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/PosixIdentity.h"

namespace {

const char* const kReadErrorMessage = "ストリーム読み込みエラー";
const char* const kWriteErrorMessage = "ストリーム書き込みエラー";

std::string OpenErrorMessage(const std::string& name) {
    return "ファイル " + name + " を開けません。";
}

std::string CreateErrorMessage(const std::string& name) {
    return "ファイル " + name + " を作成できません。";
}

[[noreturn]] void RaiseReadFailure(int error) {
    throw EReadFailure(WithSystemCause(kReadErrorMessage, error, TFileStep::Read));
}

[[noreturn]] void RaiseWriteError(int error) {
    throw EWriteError(WithSystemCause(kWriteErrorMessage, error, TFileStep::Write));
}

// Something other than a regular file is there (a folder, a device, a FIFO,
// a socket); false when nothing is.
bool IsOtherThanRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Why an open descriptor cannot serve as a locked regular file; empty when
// it can. A descriptor that is no regular file is never locked.
std::string UnusableReason(int fd, int lockKind, TFileStep step) {
    if (fd < 0) return SystemErrorCause(errno, step);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return SystemErrorCause(errno, step);
    if (!S_ISREG(st.st_mode)) return kNotRegularFileCause;
    if (::flock(fd, lockKind | LOCK_NB) != 0) return SystemErrorCause(errno, step);
    return {};
}

}  // namespace

// ---- TStream -------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(kReadErrorMessage);
}

void TStream::CopyFrom(TStream& source, std::int64_t count) {
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, block.size()));
        source.ReadBuffer(block.data(), n);
        Write(block.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
}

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
        out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(cur_ - start));
        if (cur_ < end_) return *cur_;
    }
    return -1;
}

// ---- TMemoryStream -------------------------------------------------------

TMemoryStream::TMemoryStream(std::string_view bytes)
    : data_(reinterpret_cast<const std::uint8_t*>(bytes.data()),
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()) {
    ResetWindow(0);
}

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
    // A FIFO would block the open itself, and a device must never be
    // truncated: only a regular file, or no file, goes further.
    if (IsOtherThanRegularFile(path)) {
        if (mode == Mode::OpenRead)
            throw EFOpenError(WithCause(OpenErrorMessage(shownName_), kNotRegularFileCause));
        throw EFCreateError(WithCause(CreateErrorMessage(shownName_), kNotRegularFileCause));
    }
    if (mode == Mode::OpenRead) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const std::string reason = UnusableReason(fd_, LOCK_SH, TFileStep::Read);
        if (!reason.empty()) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            throw EFOpenError(WithCause(OpenErrorMessage(shownName_), reason));
        }
        struct stat st {};
        ::fstat(fd_, &st);
        size_ = st.st_size;
        identity_ = IdentityOf(st);
        buffer_.resize(kReadBufferSize);
        begin_ = cur_ = end_ = buffer_.data();
    } else {
        // Truncate only once the lock is ours, so a file in use stays whole.
        const int exclusive = mode == Mode::CreateNew ? O_EXCL : 0;
        fd_ = ::open(path.c_str(),
                     O_WRONLY | O_CREAT | exclusive | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        std::string reason = UnusableReason(fd_, LOCK_EX, TFileStep::Write);
        // A new file is empty already; truncating it anyway would also make
        // ext4 write its data out at close, as it does for a rewritten file.
        if (reason.empty() && exclusive == 0 && ::ftruncate(fd_, 0) != 0)
            reason = SystemErrorCause(errno, TFileStep::Write);
        if (!reason.empty()) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            throw EFCreateError(WithCause(CreateErrorMessage(shownName_), reason));
        }
        buffer_.reserve(kWriteBufferSize);
    }
}

TFileStream::TFileStream(UnnamedTag, int fd, const std::string& shownName)
    : shownName_(shownName), fd_(fd), mode_(Mode::Create) {
    buffer_.reserve(kWriteBufferSize);
}

TFileStream::TFileStream(SequentialTag, int fd, const std::string& shownName)
    : path_(shownName), shownName_(shownName), fd_(fd), mode_(Mode::Create), sequential_(true) {
    buffer_.reserve(kWriteBufferSize);
}

std::unique_ptr<TFileStream> TFileStream::OpenDevice(const std::string& path,
                                                     const std::string& shownName) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        const int error = fd < 0 ? errno : ENODEV;
        if (fd >= 0) ::close(fd);
        throw EFCreateError(
            error == ENODEV
                ? WithCause(CreateErrorMessage(shownName), kNotRegularFileCause)
                : WithSystemCause(CreateErrorMessage(shownName), error, TFileStep::Write));
    }
    return std::unique_ptr<TFileStream>(new TFileStream(SequentialTag{}, fd, shownName));
}

std::unique_ptr<TFileStream> TFileStream::StandardOutput() {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) RaiseWriteError(errno);
    return std::unique_ptr<TFileStream>(new TFileStream(SequentialTag{}, fd, "-"));
}

std::unique_ptr<TFileStream> TFileStream::CreateUnnamed(const std::string& folder,
                                                        const std::string& shownName) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // EISDIR: a kernel that does not know the flag opened the folder.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return nullptr;
        throw EFCreateError(
            WithSystemCause(CreateErrorMessage(shownName), errno, TFileStep::Write));
    }
    return std::unique_ptr<TFileStream>(new TFileStream(UnnamedTag{}, fd, shownName));
}

void TFileStream::Sync() {
    Flush();
    if (fd_ >= 0 && !sequential_ && ::fsync(fd_) != 0) RaiseWriteError(errno);
}

void TFileStream::LinkAs(const std::string& path) {
    Flush();
    // The descriptor's entry in /proc names the file for an unprivileged
    // link; without /proc, the form that needs privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)
        linked = ::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked != 0)
        throw EFCreateError(
            WithSystemCause(CreateErrorMessage(shownName_), errno, TFileStep::Write));
    path_ = path;
}

void TFileStream::KeepPermissionsOf(const std::string& path) {
    struct stat st {};
    if (fd_ >= 0 && ::stat(path.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
}

TFileStream::~TFileStream() {
    if (fd_ < 0) return;
    try {
        Flush();
    } catch (...) {
        // Closing quietly: Close() is the way to learn of a failed write.
    }
    ::close(fd_);
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    try {
        Flush();
    } catch (...) {
        ::close(fd);
        fd_ = -1;
        throw;
    }
    fd_ = -1;
    if (::close(fd) != 0) RaiseWriteError(errno);
}

std::int64_t TFileStream::Position() const {
    if (mode_ == Mode::OpenRead) return windowStart_ + (cur_ - begin_);
    return writeOffset_ + static_cast<std::int64_t>(buffer_.size());
}

void TFileStream::SetPosition(std::int64_t position) {
    position = std::max<std::int64_t>(position, 0);
    if (mode_ == Mode::Create) {
        Flush();
        writeOffset_ = position;
        return;
    }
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
    return std::max(size_, Position());
}

bool TFileStream::Underflow() {
    if (mode_ != Mode::OpenRead || fd_ < 0) return false;
    const std::int64_t position = Position();
    if (position >= size_) return false;
    if (ShowBlockAt(position)) return cur_ < end_;
    // Read the aligned block that holds the position into the least recently
    // used slot; a backward step therefore finds the bytes before it too.
    std::size_t slot = 0;
    for (std::size_t i = 1; i < kReadBlockCount; ++i)
        if (blocks_[i].lastUse < blocks_[slot].lastUse) slot = i;
    const std::int64_t start = position - position % static_cast<std::int64_t>(kReadBlockSize);
    ReadBlock& block = blocks_[slot];
    block.start = -1;  // not valid while it is being read
    const std::size_t got = ReadAt(start, buffer_.data() + slot * kReadBlockSize, kReadBlockSize);
    block.start = start;
    block.size = static_cast<std::int64_t>(got);
    return ShowBlockAt(position) && cur_ < end_;
}

std::size_t TFileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
    std::size_t done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseReadFailure(errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    if (mode_ != Mode::OpenRead) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = std::min<std::size_t>(count, static_cast<std::size_t>(end_ - cur_));
    if (done != 0) std::memcpy(out, cur_, done);
    cur_ += done;
    if (done == count) return done;
    const std::size_t rest = count - done;
    if (rest >= kReadBlockSize) {
        // Large reads bypass the buffer.
        const std::int64_t position = Position();
        const std::size_t got = ReadAt(position, out + done, rest);
        SetPosition(position + static_cast<std::int64_t>(got));
        return done + got;
    }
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
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = sequential_ ? ::write(fd_, in, count)
                                      : ::pwrite(fd_, in, count, static_cast<off_t>(writeOffset_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseWriteError(errno);
        if (n == 0) throw EWriteError(kWriteErrorMessage);
        in += n;
        count -= static_cast<std::size_t>(n);
        writeOffset_ += n;
    }
    size_ = std::max(size_, writeOffset_);
    StartWriteback();
}

// The final sync then finds most of the data on its way to the disk
// already, instead of waiting for all of it at the end.
void TFileStream::StartWriteback() {
    if (sequential_ || size_ - writebackStart_ < kWritebackStep) return;
    ::sync_file_range(fd_, writebackStart_, size_ - writebackStart_, SYNC_FILE_RANGE_WRITE);
    writebackStart_ = size_;
}

void TFileStream::Flush() {
    if (mode_ != Mode::Create || buffer_.empty() || fd_ < 0) return;
    std::vector<std::uint8_t> pending;
    pending.swap(buffer_);
    buffer_.reserve(kWriteBufferSize);
    WriteAll(pending.data(), pending.size());
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    if (mode_ != Mode::Create || fd_ < 0) throw EWriteError(kWriteErrorMessage);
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
    if (file == nullptr || file->mode_ != Mode::OpenRead || mode_ != Mode::Create || sequential_ ||
        count < (1 << 16)) {
        TStream::CopyFrom(source, count);
        return;
    }
    CopyFromFile(*file, count);
}

// Long stream data goes from file to file in the kernel where it can.
void TFileStream::CopyFromFile(TFileStream& source, std::int64_t count) {
    std::int64_t from = source.Position();
    if (from + count > source.size_) throw EReadError(kReadErrorMessage);
    Flush();
    std::int64_t left = count;
    while (left > 0) {
        loff_t in = from;
        loff_t out = writeOffset_;
        const ssize_t n =
            ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<std::size_t>(left), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        from += n;
        writeOffset_ += n;
        left -= n;
    }
    size_ = std::max(size_, writeOffset_);
    StartWriteback();
    source.SetPosition(from);
    if (left > 0) TStream::CopyFrom(source, left);
}
