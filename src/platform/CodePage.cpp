// The parts of code-page conversion that need no system: UTF-16BE bytes and
// the pieces of UTF-8 text that one "?" replaces.

#include "platform/CodePage.h"

#include "platform/CodePageUnits.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8UnitSize(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t length = 1;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    std::size_t size = 1;
    while (size < length && size < rest.size()) {
        const auto byte = static_cast<unsigned char>(rest[size]);
        const bool fits = size == 1 ? byte >= low && byte <= high : IsContinuation(byte);
        if (!fits) break;
        ++size;
    }
    return size;
}

std::u16string BigEndianBytesToUnits(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    return text;
}
