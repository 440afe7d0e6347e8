// Decodes any bytes as a PDF text string, both with and without local text
// allowed, encodes every result again for the output, and converts it to
// UTF-8 as the command line prints it.
//
// Contract: none of these operations raises anything at all; decoding
// leaves the stream inside its data; the encoded body holds only the bytes
// 0x20..0x7F, so it can stand between parentheses in the output as it is;
// the UTF-8 form is well formed whatever the local text held.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "text/PDFCode.h"

namespace {

void CheckEncodedBody(const std::string& body) {
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7F) std::abort();
    }
}

// Well-formed UTF-8: no stray continuation bytes, no truncated sequences,
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence length and the payload bits of the lead byte.
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0) return false;
        std::uint32_t code = lead & (0x7F >> length);
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

void DecodeAndEncode(std::string_view input, bool allowLocalText) {
    TMemoryStream stream(input);
    const std::string local = ReadTextString(stream, allowLocalText);
    if (stream.Position() < 0 || stream.Position() > stream.Size()) std::abort();
    CheckEncodedBody(EncodeTextString(local));
    if (!IsWellFormedUtf8(LocalToUtf8(local))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DecodeAndEncode(input, true);
    DecodeAndEncode(input, false);
    // The raw bytes as local text: whatever a document information value
    // holds once read must encode and print.
    CheckEncodedBody(EncodeTextString(input));
    if (!IsWellFormedUtf8(LocalToUtf8(input))) std::abort();
    // And as a UTF-8 path, which becomes local text in a bookmark title.
    CheckEncodedBody(EncodeTextString(Utf8ToLocal(input)));
    return 0;
}
