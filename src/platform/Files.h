#pragma once
// File system facts and operations that the core needs beyond streams.

#include <string>

bool FileExists(const std::string& path);
// A file without any write permission bit counts as read-only, also for root.
bool IsReadOnlyFile(const std::string& path);
// True when the existing file can be opened for writing and locked
// exclusively right now; the descriptor is closed again at once. Fails while
// anyone (this process included) holds a lock on it.
bool CanOpenForExclusiveWrite(const std::string& path);
bool DeleteFile(const std::string& path);
// Atomically replaces target by source (same folder).
bool RenameFile(const std::string& source, const std::string& target);
// The folder part of a path ("." when there is none).
std::string DirectoryOf(const std::string& path);
