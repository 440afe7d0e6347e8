// Decodes any bytes as a PDF text string, both with and without local text
// allowed, and encodes every result again for the output.
//
// Contract: neither operation raises anything at all; decoding leaves the
// stream inside its data; the encoded body holds only the bytes 0x20..0x7F,
// so it can stand between parentheses in the output as it is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Streams.h"
#include "text/PDFCode.h"

namespace {

void CheckEncodedBody(const std::string& body) {
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7F) std::abort();
    }
}

void DecodeAndEncode(std::string_view input, bool allowLocalText) {
    TMemoryStream stream(input);
    const std::string local = ReadTextString(stream, allowLocalText);
    if (stream.Position() < 0 || stream.Position() > stream.Size()) std::abort();
    CheckEncodedBody(EncodeTextString(local));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DecodeAndEncode(input, true);
    DecodeAndEncode(input, false);
    // The raw bytes as local text: whatever a document information value
    // holds once read must encode.
    CheckEncodedBody(EncodeTextString(input));
    return 0;
}
