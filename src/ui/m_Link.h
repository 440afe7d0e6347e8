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

// The two targets a shell link can name, as it names them; empty when absent.
struct TShortcutTargets {
    // From LinkInfo: local base path and common path suffix, else network
    // name and suffix; Unicode forms where present.
    std::string LinkInfo;
    // The relative path of the string data, resolved against the link's
    // own folder.
    std::string Relative;
};

// Both targets of the link `fileName`, whether they exist or not; both
// empty when the file is no readable shell link or names a folder. Paths
// stored in the ANSI code page are read as CP932. Never raises.
TShortcutTargets ReadShortcutTargets(const std::string& fileName);

// For a name ending in ".lnk" (any case): the LinkInfo target when it
// exists, else the relative target when that exists, else "" (also when the
// file is not a shell link or the existing target is a folder). Any other
// name is returned unchanged. Never raises.
std::string ResolveShortcut(const std::string& fileName);
