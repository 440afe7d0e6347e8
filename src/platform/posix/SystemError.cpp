// The causes of failed file operations as POSIX reports them (errno).

#include "platform/SystemError.h"

#include <cerrno>

// Several codes share one kind: EACCES and EPERM both count as access denied, EMFILE and ENFILE as
// too many open files.
TSystemErrorKind SystemErrorKind(int error) {
    switch (error) {
        case ENOSPC:
            return TSystemErrorKind::DiskFull;
        case EDQUOT:
            return TSystemErrorKind::QuotaExceeded;
        case EACCES:
        case EPERM:
            return TSystemErrorKind::AccessDenied;
        case EROFS:
            return TSystemErrorKind::ReadOnlyMedium;
        case ENOENT:
        // ENOTDIR, where a part of the path is no folder, counts as not found.
        case ENOTDIR:
            return TSystemErrorKind::NotFound;
        case EFBIG:
            return TSystemErrorKind::FileTooLarge;
        case EIO:
            return TSystemErrorKind::InputOutput;
        case EISDIR:
            return TSystemErrorKind::NotRegularFile;
        case EEXIST:
            return TSystemErrorKind::AlreadyExists;
        case ENAMETOOLONG:
            return TSystemErrorKind::NameTooLong;
        case ELOOP:
            return TSystemErrorKind::LinkLoop;
        case EMFILE:
        case ENFILE:
            return TSystemErrorKind::TooManyOpenFiles;
        // A non-blocking flock on a file another holder has locked fails with EWOULDBLOCK, so that
        // code counts as in use.
        case EWOULDBLOCK:
        case ETXTBSY:
            return TSystemErrorKind::InUse;
        case ENOMEM:
            return TSystemErrorKind::OutOfMemory;
        // Any code not listed here, 0 included, gives Other.
        default:
            return TSystemErrorKind::Other;
    }
}
