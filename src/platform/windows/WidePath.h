#pragma once
// Paths and texts on Windows: UTF-8 inside the program, UTF-16 at every
// system call, never the ANSI code page. Only windows/*.cpp include this.

#include <string>
#include <string_view>

namespace windows {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The form of a path that the "...W" calls take whatever its length: the
// full path with the "\\?\" prefix ("\\?\UNC\" for a share), "/" turned into
// "\". A device name ("NUL", "C:\x\COM1.txt") becomes its "\\.\" form.
std::wstring SystemPath(const std::string& path);

// True when the path's last part names a device rather than a file:
// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (with any extension), CONIN$, CONOUT$,
// or a path in the "\\.\" device namespace.
bool IsDeviceName(const std::string& path);

// True when the path names the NUL device ("NUL", "nul.txt", "C:\x\NUL",
// "\\.\NUL").
bool IsNullDevice(const std::string& path);

}  // namespace windows
