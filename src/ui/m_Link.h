#pragma once
// Shell shortcuts (.lnk files written by Windows) dropped on the main window:
// our own reader of the shell-link binary format, so that a shortcut to a PDF
// file opens the file it points to. Paths are native (UTF-8 on Linux).

#include <string>
#include <string_view>

// The extension of a name: the part from its last "." on, or "" when a
// separator ("/", "\" or ":") follows that dot or there is no dot.
std::string_view ExtractFileExt(std::string_view name);
// True when the extension of `name` equals `ext` ("." included), letter
// case ignored.
bool HasFileExt(std::string_view name, std::string_view ext);

// For a name ending in ".lnk" (any case): the path of the shortcut's target,
// or "" when the file is not a shell link, names no file-system target, or
// names a folder. Any other name is returned unchanged. Never raises.
//
// The target is taken from the link's LinkInfo (local base path and common
// path suffix, else network name and suffix; Unicode forms where present),
// otherwise from its relative path, resolved against the link's own folder.
// Paths stored in the ANSI code page are read as CP932.
std::string ResolveShortcut(const std::string& fileName);
