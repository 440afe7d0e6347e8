#pragma once
// Conversion between local text (CP932 bytes, the system's code page) and
// Unicode. A character that the target lacks becomes "?"; nothing raises.

#include <string>
#include <string_view>

std::u16string LocalToUtf16(std::string_view local);
std::string Utf16ToLocal(std::u16string_view text);
// One UTF-16 code unit on its own (a lone surrogate becomes "?").
std::string UnicodeCharToLocalText(char16_t unit);

// UTF-16BE bytes as code units, high byte first; a last odd byte is dropped.
std::u16string BigEndianBytesToUnits(std::string_view bytes);

std::string LocalToUtf8(std::string_view local);
std::string Utf8ToLocal(std::string_view utf8);

// Between UTF-8 and UTF-16 with every character kept (surrogate pairs for
// what lies beyond the BMP); a broken sequence or a lone surrogate becomes
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
