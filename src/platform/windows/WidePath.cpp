/*
 * Converts between UTF-8 and UTF-16 and turns a UTF-8 path into the wide form the system calls
 * take. DeviceOf finds a reserved device name in a path's last part, ignoring case, extension and
 * trailing blanks. IsDeviceName, IsNullDevice and SystemPath use it, together with a check for the
 * "\\.\" prefix. SystemPath leaves a prefixed path as it is, sends a device to its "\\.\" form,
 * and otherwise asks GetFullPathNameW for the full path before adding "\\?\" or "\\?\UNC\". A
 * failed conversion or lookup falls back to the unprefixed text.
 */
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>

namespace windows {

namespace {

// When the text is shorter than the prefix, substr returns the whole text, whose size differs from
// the prefix's, so the result is false.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Only a-z change, so a non-ASCII letter never matches a device name.
wchar_t AsciiUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// The device that a path's last part names ("COM1" for "C:\x\com1.txt"),
// or nothing. The system ignores an extension and trailing blanks after a
// device name: "nul.txt" and "COM1 " are devices too.
std::wstring DeviceOf(std::wstring_view path) {
    // A drive colon also splits the path: "C:com1" gives "com1", and "C:\x\com1.txt" gives
    // "com1.txt".
    const auto slash = path.find_last_of(L"\\/:");
    std::wstring name(path.substr(slash == std::wstring_view::npos ? 0 : slash + 1));
    // With no dot, find gives npos and the whole name stays; "com1.txt" becomes "com1".
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), AsciiUpper);
    static constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN",    L"AUX",
                                                                L"NUL", L"CONIN$", L"CONOUT$"};
    // Only COM1-COM9 and LPT1-LPT9 match: "COM0" fails the digit test and "COM10" fails the size
    // test.
    const bool numbered = name.size() == 4 &&
                          (StartsWith(name, L"COM") || StartsWith(name, L"LPT")) &&
                          name[3] >= L'1' && name[3] <= L'9';
    if (numbered || std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return name;
    return {};
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. The second fills a buffer of that length. A failure yields
    // length 0 and so an empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

bool IsDeviceName(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    return StartsWith(wide, L"\\\\.\\") || StartsWith(wide, L"//./") || !DeviceOf(wide).empty();
}

bool IsNullDevice(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    if (StartsWith(wide, L"\\\\.\\") || StartsWith(wide, L"//./")) {
        // The part after the four-character prefix must be exactly NUL: "\\.\nul" is true,
        // "\\.\NUL\x" is false.
        std::wstring name = wide.substr(4);
        std::transform(name.begin(), name.end(), name.begin(), AsciiUpper);
        return name == L"NUL";
    }
    return DeviceOf(wide) == L"NUL";
}

std::wstring SystemPath(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    // Empty text and paths already in the "\\?\" or "\\.\" form are returned untouched.
    if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
    const std::wstring device = DeviceOf(wide);
    // For example, "C:\x\COM1.txt" becomes "\\.\COM1".
    if (!device.empty()) return L"\\\\.\\" + device;
    // The full path resolves ".", "..", "/" and the current folder, which
    // the "\\?\" form takes literally.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // A length that does not fit the measured buffer counts as a failure, and the unprefixed path
    // is used.
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
    // A share such as "\\srv\sh\f" becomes "\\?\UNC\srv\sh\f".
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    // A drive path such as "C:\x\f" becomes "\\?\C:\x\f".
    return L"\\\\?\\" + full;
}

}  // namespace windows
