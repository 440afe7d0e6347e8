// The causes of failed file operations as Windows reports them
// (GetLastError), in the same kinds as on POSIX.

#include "platform/SystemError.h"

#include <windows.h>

namespace {

// Not every SDK's headers name it.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

// Takes the code as an int and compares it as a DWORD. Several Windows codes can fold into one
// kind.
TSystemErrorKind SystemErrorKind(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return TSystemErrorKind::DiskFull;
        // The quota code comes from a local constant, so it matches even where the SDK headers
        // lack a name for it.
        case kDiskQuotaExceeded:
            return TSystemErrorKind::QuotaExceeded;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return TSystemErrorKind::AccessDenied;
        case ERROR_WRITE_PROTECT:
            return TSystemErrorKind::ReadOnlyMedium;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            return TSystemErrorKind::NotFound;
        case ERROR_FILE_TOO_LARGE:
            return TSystemErrorKind::FileTooLarge;
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_NOT_READY:
            return TSystemErrorKind::InputOutput;
        // ERROR_DIRECTORY counts as NotRegularFile, the same kind used for a path that names a
        // folder.
        case ERROR_DIRECTORY:
            return TSystemErrorKind::NotRegularFile;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return TSystemErrorKind::AlreadyExists;
        // A buffer overflow is taken as a name too long, alongside a file name beyond the allowed
        // range.
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return TSystemErrorKind::NameTooLong;
        case ERROR_CANT_RESOLVE_FILENAME:
            return TSystemErrorKind::LinkLoop;
        case ERROR_TOO_MANY_OPEN_FILES:
            return TSystemErrorKind::TooManyOpenFiles;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return TSystemErrorKind::InUse;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return TSystemErrorKind::OutOfMemory;
        // Any code not listed above, zero included, falls to Other.
        default:
            return TSystemErrorKind::Other;
    }
}
