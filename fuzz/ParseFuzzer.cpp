// Parses any bytes as PDF values, as the writer and the document
// information reader parse an object's text: an object header when one
// stands first, then value after value until only white space and comments
// are left.
//
// Contract: nothing is raised at all; every step moves forward and stays
// inside the text; each value lies inside the text and inside the value
// that holds it, and atoms, names and strings hold their source bytes; a
// dictionary has one key per item; the bytes of a string, written out as a
// literal string again, parse back to the same bytes. No crash, no
// sanitizer report, no hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/PDFModel.h"

namespace {

// A literal string made of `bytes` reads back as one string of those bytes.
void CheckStringRoundTrip(const std::string& bytes) {
    const std::string written = EncodeLiteralString(bytes);
    TPdfParser parser(written);
    TPdfValue value;
    if (parser.Next(value) != TPdfParser::TStep::Value || !value.Is(TPdfKind::String) ||
        parser.Truncated() || value.End != written.size())
        std::abort();
    if (DecodeStringBytes(value.Text) != bytes) std::abort();
}

void CheckValue(const TPdfValue& value, std::string_view text, std::uint32_t outerStart,
                std::uint32_t outerEnd) {
    if (value.Start > value.End || value.Start < outerStart || value.End > outerEnd) std::abort();
    switch (value.Kind) {
        case TPdfKind::Atom:
            (void)value.Integer();
            (void)value.Real();
            [[fallthrough]];
        case TPdfKind::Name:
            if (value.Text != text.substr(value.Start, value.End - value.Start)) std::abort();
            (void)DecodeName(value.Text);
            (void)value.IsName("/Type");
            break;
        case TPdfKind::String:
            if (value.Text != text.substr(value.Start, value.End - value.Start)) std::abort();
            CheckStringRoundTrip(DecodeStringBytes(value.Text));
            break;
        case TPdfKind::Dictionary:
            for (const TPdfValue& item : value.Items)
                if (item.Key.empty() || item.Key[0] != '/') std::abort();
            (void)value.Find("/Length");
            [[fallthrough]];
        case TPdfKind::Array:
            for (const TPdfValue& item : value.Items)
                CheckValue(item, text, value.Start, value.End);
            break;
        case TPdfKind::Null:
        case TPdfKind::Reference:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TPdfParser parser(text);
    parser.SkipObjectHeader();
    TPdfValue value;
    for (;;) {
        const std::size_t before = parser.Position();
        const TPdfParser::TStep step = parser.Next(value);
        if (parser.Position() > size) std::abort();
        if (step == TPdfParser::TStep::End) break;
        if (parser.Position() <= before) std::abort();  // a step that reads nothing loops
        CheckValue(value, text, static_cast<std::uint32_t>(before),
                   static_cast<std::uint32_t>(parser.Position()));
    }

    // The end of a literal string starting at the first "(".
    const std::size_t open = text.find('(');
    if (open != std::string_view::npos) {
        const std::size_t end = LiteralStringEnd(text, open + 1);
        if (end != std::string_view::npos && (end <= open + 1 || end > size)) std::abort();
    }
    return 0;
}
