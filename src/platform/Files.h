#pragma once
// File system facts and operations that the core needs beyond streams.
// Paths are UTF-8; on Windows "/" and "\" both separate, and any length works.

#include <optional>
#include <string>

#include "platform/FileIdentity.h"

// True when something is there, links followed (a dangling link is nothing).
bool FileExists(const std::string& path);
// True when the path names a regular file, links followed. Asked before a
// file is opened: opening a FIFO would wait for a peer, and writing over a
// device would replace it. Windows device names (NUL, CON, COM1, ...) are
// never regular files.
bool IsRegularFile(const std::string& path);
// True when the path names a character device that output is written
// straight into, links followed: /dev/null, a terminal; on Windows only NUL
// (other device names stay refused as no regular file).
bool IsCharacterDevice(const std::string& path);
// True when both paths name the same existing file, links followed
// (Windows: the same volume and file index).
bool IsSameFile(const std::string& first, const std::string& second);
// POSIX: a file without any write permission bit counts as read-only, also
// for root. Windows: the read-only attribute.
bool IsReadOnlyFile(const std::string& path);
// True when the existing regular file can be opened for writing and locked
// exclusively right now; the descriptor is closed again at once. Fails while
// anyone (this process included) holds a lock on it (Windows: holds it
// without sharing write access). Never waits.
bool CanOpenForExclusiveWrite(const std::string& path);
// The identity of the file a path names now, links followed; none when
// nothing can be found there.
std::optional<TFileIdentity> FileIdentity(const std::string& path);
bool DeleteFile(const std::string& path);
// Atomically replaces target by source (same folder).
bool RenameFile(const std::string& source, const std::string& target);
// RenameFile that raises EFCreateError naming `shownName` with the cause.
// Windows: an existing target is replaced by ReplaceFileW, which keeps its
// attributes and security.
void ReplaceFile(const std::string& source, const std::string& target,
                 const std::string& shownName);
// The folder part of a path ("." when there is none; a root keeps its
// separator).
std::string DirectoryOf(const std::string& path);
// The path that a symbolic link at `path` finally names, following link after
// link (a relative link against its own folder); `path` when it is no link.
// A dangling link gives the missing path it names. Raises EFCreateError
// naming `path` when the links loop or cannot be read. Windows: `path`, as
// the system follows links itself.
std::string FinalLinkTarget(const std::string& path);
// Raises EFCreateError naming `shownName` when `path` names something other
// than a regular file; nothing there is fine.
void RequireRegularOrMissing(const std::string& path, const std::string& shownName);
// Makes a folder's entries (a file renamed into it) durable; a file system
// that cannot sync folders is left as it is.
void SyncFolder(const std::string& folder);
