#pragma once
// File system facts and operations that the core needs beyond streams.

#include <optional>
#include <string>

#include "platform/FileIdentity.h"

// True when something is there, links followed (a dangling link is nothing).
bool FileExists(const std::string& path);
// True when the path names a regular file, links followed. Asked before a
// file is opened: opening a FIFO would wait for a peer, and writing over a
// device would replace it.
bool IsRegularFile(const std::string& path);
// True when the path names a character device (/dev/null, a terminal),
// links followed.
bool IsCharacterDevice(const std::string& path);
// True when both paths name the same existing file, links followed.
bool IsSameFile(const std::string& first, const std::string& second);
// A file without any write permission bit counts as read-only, also for root.
bool IsReadOnlyFile(const std::string& path);
// True when the existing regular file can be opened for writing and locked
// exclusively right now; the descriptor is closed again at once. Fails while
// anyone (this process included) holds a lock on it. Never waits.
bool CanOpenForExclusiveWrite(const std::string& path);
// The identity of the file a path names now, links followed; none when
// nothing can be found there.
std::optional<TFileIdentity> FileIdentity(const std::string& path);
bool DeleteFile(const std::string& path);
// Atomically replaces target by source (same folder).
bool RenameFile(const std::string& source, const std::string& target);
// RenameFile that raises EFCreateError naming `shownName` with the cause.
void ReplaceFile(const std::string& source, const std::string& target,
                 const std::string& shownName);
// The folder part of a path ("." when there is none).
std::string DirectoryOf(const std::string& path);
// The path that a symbolic link at `path` finally names, following link after
// link (a relative link against its own folder); `path` when it is no link.
// A dangling link gives the missing path it names. Raises EFCreateError
// naming `path` when the links loop or cannot be read.
std::string FinalLinkTarget(const std::string& path);
// Raises EFCreateError naming `shownName` when `path` names something other
// than a regular file; nothing there is fine.
void RequireRegularOrMissing(const std::string& path, const std::string& shownName);
// Makes a folder's entries (a file renamed into it) durable; a file system
// that cannot sync folders is left as it is.
void SyncFolder(const std::string& folder);
