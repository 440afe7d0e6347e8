/*
 * File queries and path helpers on POSIX. Each query stats the path afresh, so every answer
 * follows symbolic links and holds only for that moment; a failed stat makes the yes/no queries
 * answer false and FileIdentity answer nothing. The helpers that prepare a file for writing raise
 * EFCreateError under the shown name instead. FinalLinkTarget walks a chain of links one hop at a
 * time with ReadLink and DirectoryOf.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/PosixIdentity.h"

namespace {

// As the kernel allows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

std::string CreateErrorMessage(const std::string& shownName) {
    return "ファイル " + shownName + " を作成できません。";
}

[[noreturn]] void RaiseCreateError(const std::string& shownName, int error) {
    throw EFCreateError(WithSystemCause(CreateErrorMessage(shownName), error, TFileStep::Write));
}

// The text of the link at `path`, or raises.
std::string ReadLink(const std::string& path, const std::string& shownName) {
    // The buffer doubles until readlink fills less than all of it, since a result exactly as long
    // as the buffer may be cut short: a 300-byte target reads 256 bytes, then 300 of 512.
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) RaiseCreateError(shownName, errno);
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsCharacterDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Only the mode's write bits count, not who asks: mode 0444 gives true, 0644 false.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool CanOpenForExclusiveWrite(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    // Non-blocking, should the name have been swapped for a FIFO meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The lock is tried without waiting and released at close, so true means no other flock was
    // held on the file just then.
    const bool locked =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& source, const std::string& target) {
    return std::rename(source.c_str(), target.c_str()) == 0;
}

void ReplaceFile(const std::string& source, const std::string& target,
                 const std::string& shownName) {
    if (!RenameFile(source, target)) RaiseCreateError(shownName, errno);
}

std::string DirectoryOf(const std::string& path) {
    // For example, "a/b/c" gives "a/b", "/x" gives "/", "x" gives ".", and "a/" gives "a".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FinalLinkTarget(const std::string& path) {
    std::string current = path;
    // A missing path or one that is no link is returned as it is, so a dangling link yields its
    // missing target; after 41 links in a row the walk gives up with ELOOP.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        const std::string link = ReadLink(current, path);
        // A relative target is taken from the link's own folder: link "a/l" to "b" gives "a/b".
        current = !link.empty() && link[0] == '/' ? link : DirectoryOf(current) + "/" + link;
    }
    RaiseCreateError(path, ELOOP);
}

void RequireRegularOrMissing(const std::string& path, const std::string& shownName) {
    if (FileExists(path) && !IsRegularFile(path))
        throw EFCreateError(WithCause(CreateErrorMessage(shownName), kNotRegularFileCause));
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped, and the result of fsync is not checked.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
