#pragma once
// The kinds of failure that a file operation's cause names, and the mapping
// from the system's own error code to them (posix/SystemError.cpp,
// windows/SystemError.cpp). Only the platform layer includes this header.

enum class TSystemErrorKind {
    DiskFull,
    QuotaExceeded,
    AccessDenied,
    ReadOnlyMedium,
    NotFound,
    FileTooLarge,
    InputOutput,
    NotRegularFile,
    AlreadyExists,
    NameTooLong,
    LinkLoop,
    TooManyOpenFiles,
    InUse,
    OutOfMemory,
    Other,
};

TSystemErrorKind SystemErrorKind(int error);
