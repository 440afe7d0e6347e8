#pragma once
// The system calls under TFileStream, one implementation per system
// (posix/SystemFile.cpp, windows/SystemFile.cpp). The buffering above them
// is shared. Only the platform layer includes this header.

#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/FileIdentity.h"

namespace systemfile {

// A file descriptor, or a Windows handle.
using THandle = std::intptr_t;
constexpr THandle kNoHandle = -1;

std::string OpenErrorMessage(const std::string& name);
std::string CreateErrorMessage(const std::string& name);
// `error` is the system's own code (errno, or GetLastError on Windows).
[[noreturn]] void RaiseReadFailure(int error);
[[noreturn]] void RaiseWriteError(int error);
// A write that the system took without an error but also without a byte.
[[noreturn]] void RaiseWriteError();

// Opens an existing regular file for reading; others may read it but not
// write it while it is open. Raises EFOpenError naming `shownName`.
THandle OpenForReading(const std::string& path, const std::string& shownName);
// Opens a regular file for writing by this handle alone, emptied once it is
// held (a file in use stays whole); `mustBeNew` fails when the file exists.
// Raises EFCreateError naming `shownName`.
THandle OpenForWriting(const std::string& path, bool mustBeNew, const std::string& shownName);
// A file for writing in `folder` that has no name yet; kNoHandle when the
// system or the file system cannot make one. Raises EFCreateError.
THandle CreateUnnamedIn(const std::string& folder, const std::string& shownName);
// Opens a character device for writing as it is: nothing is created,
// truncated or locked. Raises EFCreateError naming `shownName`.
THandle OpenDevice(const std::string& path, const std::string& shownName);
// A handle of its own on standard output, so that closing it leaves the
// process's standard output open. Raises EWriteError.
THandle DuplicateStandardOutput();
// Writes all `count` bytes in order at the handle's own position (a device,
// a pipe); raises EWriteError.
void WriteInOrder(THandle handle, const void* buffer, std::size_t count);
// Gives an unnamed file the name `path`; raises EFCreateError.
void LinkAs(THandle handle, const std::string& path, const std::string& shownName);
// Takes the permissions of the file at `path`, when there is one.
void CopyPermissions(THandle handle, const std::string& path);

std::int64_t SizeOf(THandle handle);
// What tells this version of the open file from another (see TFileIdentity).
TFileIdentity IdentityOf(THandle handle);
// Reads up to `count` bytes at `offset`; fewer only at the end of the file.
// Raises EReadFailure.
std::size_t ReadAt(THandle handle, std::int64_t offset, void* buffer, std::size_t count);
// Writes all `count` bytes at `offset`; raises EWriteError.
void WriteAt(THandle handle, std::int64_t offset, const void* buffer, std::size_t count);
// Waits until the file's data is on the disk; raises EWriteError.
void Sync(THandle handle);
// Asks the system to start writing out the bytes from `from` to `to`.
void StartWriteback(THandle handle, std::int64_t from, std::int64_t to);
// Copies up to `count` bytes from one file to the other inside the system;
// returns how many it copied (0: none, the caller copies them itself).
std::int64_t CopyRange(THandle source, std::int64_t from, THandle target, std::int64_t to,
                       std::int64_t count);
// Closes the handle; raises EWriteError when the system reports that data
// was lost (the handle is closed all the same).
void Close(THandle handle);
void CloseQuietly(THandle handle);

}  // namespace systemfile
