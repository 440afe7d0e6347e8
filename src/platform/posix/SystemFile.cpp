// The file streams' system calls on POSIX: descriptors with flock locks,
// pread/pwrite, O_TMPFILE files and copy_file_range.

#include "platform/SystemFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/PosixIdentity.h"

namespace systemfile {

namespace {

int Fd(THandle handle) {
    return static_cast<int>(handle);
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

THandle OpenForReading(const std::string& path, const std::string& shownName) {
    // A FIFO would block the open itself: only a regular file goes further.
    if (IsOtherThanRegularFile(path))
        throw EFOpenError(WithCause(OpenErrorMessage(shownName), kNotRegularFileCause));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const std::string reason = UnusableReason(fd, LOCK_SH, TFileStep::Read);
    if (!reason.empty()) {
        if (fd >= 0) ::close(fd);
        throw EFOpenError(WithCause(OpenErrorMessage(shownName), reason));
    }
    return fd;
}

THandle OpenForWriting(const std::string& path, bool mustBeNew, const std::string& shownName) {
    // A device must never be truncated, nor a FIFO waited on.
    if (IsOtherThanRegularFile(path))
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), kNotRegularFileCause));
    // Truncate only once the lock is ours, so a file in use stays whole.
    const int exclusive = mustBeNew ? O_EXCL : 0;
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | exclusive | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    std::string reason = UnusableReason(fd, LOCK_EX, TFileStep::Write);
    // A new file is empty already; truncating it anyway would also make
    // ext4 write its data out at close, as it does for a rewritten file.
    if (reason.empty() && !mustBeNew && ::ftruncate(fd, 0) != 0)
        reason = SystemErrorCause(errno, TFileStep::Write);
    if (!reason.empty()) {
        if (fd >= 0) ::close(fd);
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), reason));
    }
    return fd;
}

THandle CreateUnnamedIn(const std::string& folder, const std::string& shownName) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // EISDIR: a kernel that does not know the flag opened the folder.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return kNoHandle;
        throw EFCreateError(
            WithSystemCause(CreateErrorMessage(shownName), errno, TFileStep::Write));
    }
    return fd;
}

THandle OpenDevice(const std::string& path, const std::string& shownName) {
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
    return fd;
}

THandle DuplicateStandardOutput() {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) RaiseWriteError(errno);
    return fd;
}

void WriteInOrder(THandle handle, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(Fd(handle), in, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseWriteError(errno);
        if (n == 0) RaiseWriteError();
        in += n;
        count -= static_cast<std::size_t>(n);
    }
}

void LinkAs(THandle handle, const std::string& path, const std::string& shownName) {
    // The descriptor's entry in /proc names the file for an unprivileged
    // link; without /proc, the form that needs privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(Fd(handle));
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)
        linked = ::linkat(Fd(handle), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked != 0)
        throw EFCreateError(
            WithSystemCause(CreateErrorMessage(shownName), errno, TFileStep::Write));
}

void CopyPermissions(THandle handle, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(Fd(handle), st.st_mode & 07777);
}

std::int64_t SizeOf(THandle handle) {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0) return 0;
    return st.st_size;
}

TFileIdentity IdentityOf(THandle handle) {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0) return {};
    return ::IdentityOf(st);
}

std::size_t ReadAt(THandle handle, std::int64_t offset, void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n =
            ::pread(Fd(handle), out + done, count - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseReadFailure(errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void WriteAt(THandle handle, std::int64_t offset, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(Fd(handle), in, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseWriteError(errno);
        if (n == 0) RaiseWriteError();
        in += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void Sync(THandle handle) {
    if (::fsync(Fd(handle)) != 0) RaiseWriteError(errno);
}

void StartWriteback(THandle handle, std::int64_t from, std::int64_t to) {
    ::sync_file_range(Fd(handle), from, to - from, SYNC_FILE_RANGE_WRITE);
}

std::int64_t CopyRange(THandle source, std::int64_t from, THandle target, std::int64_t to,
                       std::int64_t count) {
    for (;;) {
        loff_t in = from;
        loff_t out = to;
        const ssize_t n = ::copy_file_range(Fd(source), &in, Fd(target), &out,
                                            static_cast<std::size_t>(count), 0);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? 0 : n;
    }
}

void Close(THandle handle) {
    if (::close(Fd(handle)) != 0) RaiseWriteError(errno);
}

void CloseQuietly(THandle handle) {
    ::close(Fd(handle));
}

}  // namespace systemfile
