// Code-page conversion on Windows: the system's own code page 932 tables,
// one character at a time, so that what cannot be converted becomes one
// "?" exactly where the POSIX conversion puts one. Where Windows' table and
// glibc's CP932 differ, glibc's answer is taken, so that both systems write
// the same bytes.

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/CodePageUnits.h"
#include "platform/windows/WidePath.h"

namespace {

constexpr UINT kLocalCodePage = 932;

// Single bytes that Windows maps (to U+0080 and private-use characters)
// and glibc leaves undefined.
bool IsUndefinedSingleByte(unsigned char byte) {
    return byte == 0x80 || byte == 0xA0 || byte >= 0xFD;
}

// Characters that glibc writes as the look-alike JIS character and Windows
// does not write at all (it would only by "best fit").
struct TOneWay {
    char16_t Unit;
    const char* Local;
};
constexpr TOneWay kOneWay[] = {
    {u'\u00A2', "\x81\x91"}, {u'\u00A3', "\x81\x92"}, {u'\u00A5', "\x5C"},
    {u'\u00AC', "\x81\xCA"}, {u'\u2014', "\x81\x5C"}, {u'\u2016', "\x81\x61"},
    {u'\u203E', "\x7E"},     {u'\u2212', "\x81\x7C"}, {u'\u301C', "\x81\x60"},
};

bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The UTF-16 form of one local character of `bytes` (one or two bytes);
// empty when the code page does not define it.
std::u16string LocalCharToUtf16(std::string_view bytes) {
    if (bytes.size() == 1 && IsUndefinedSingleByte(static_cast<unsigned char>(bytes[0]))) return {};
    wchar_t wide[2];
    const int length = ::MultiByteToWideChar(kLocalCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                             static_cast<int>(bytes.size()), wide, 2);
    if (length <= 0) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(wide),
                          static_cast<std::size_t>(length));
}

// The local bytes of one UTF-16 code unit, or "?" when the code page lacks
// it. No "best fit": "é" is "?", not "e".
std::string UnitToLocal(char16_t unit) {
    for (const TOneWay& oneWay : kOneWay)
        if (oneWay.Unit == unit) return oneWay.Local;
    // U+0080 and the private-use characters U+F8F0..U+F8F3 are Windows'
    // names for the bytes glibc leaves undefined.
    if (IsSurrogate(unit) || unit == 0x80 || (unit >= 0xF8F0 && unit <= 0xF8F3)) return "?";
    const wchar_t wide = static_cast<wchar_t>(unit);
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int length = ::WideCharToMultiByte(kLocalCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                             sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return "?";
    return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace

std::u16string LocalToUtf16(std::string_view local) {
    std::u16string text;
    text.reserve(local.size());
    for (std::size_t i = 0; i < local.size();) {
        const auto lead = static_cast<unsigned char>(local[i]);
        const bool twoBytes = ::IsDBCSLeadByteEx(kLocalCodePage, lead) && i + 1 < local.size();
        const std::size_t size = twoBytes ? 2 : 1;
        const std::u16string converted = LocalCharToUtf16(local.substr(i, size));
        if (!converted.empty()) {
            text += converted;
            i += size;
        } else {
            // As iconv does: one "?" for the byte that failed, then go on
            // with the next byte.
            text += u'?';
            i += 1;
        }
    }
    return text;
}

std::string Utf16ToLocal(std::u16string_view text) {
    std::string result;
    for (const char16_t unit : text) result += UnitToLocal(unit);
    return result;
}

std::string UnicodeCharToLocalText(char16_t unit) {
    return UnitToLocal(unit);
}

std::string LocalToUtf8(std::string_view local) {
    // Code page 932 lies within the 16-bit plane: no surrogates to mind.
    const std::u16string text = LocalToUtf16(local);
    return windows::WideToUtf8(
        std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

std::string Utf8ToLocal(std::string_view utf8) {
    std::string result;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t size = Utf8UnitSize(utf8.substr(i));
        wchar_t wide[2];
        const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i,
                                                 static_cast<int>(size), wide, 2);
        // A broken piece, or a character beyond the 16-bit plane (which the
        // code page lacks), is one "?".
        result += length == 1 ? UnitToLocal(static_cast<char16_t>(wide[0])) : std::string("?");
        i += size;
    }
    return result;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string text;
    text.reserve(utf8.size());
    // One piece at a time, as the POSIX conversion goes: a broken piece is
    // one U+FFFD, whatever Windows would make of it.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t size = Utf8UnitSize(utf8.substr(i));
        wchar_t wide[2];
        const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i,
                                                 static_cast<int>(size), wide, 2);
        if (length <= 0)
            text += u'\uFFFD';
        else
            text.append(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length));
        i += size;
    }
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A pair is taken whole; a lone surrogate is one U+FFFD.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t size = pair ? 2 : 1;
        if (!pair && IsSurrogate(text[i])) {
            utf8 += "\xEF\xBF\xBD";
        } else {
            char bytes[4];
            const int length = ::WideCharToMultiByte(
                CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data() + i),
                static_cast<int>(size), bytes, sizeof bytes, nullptr, nullptr);
            utf8.append(bytes, static_cast<std::size_t>(std::max(length, 0)));
        }
        i += size;
    }
    return utf8;
}
