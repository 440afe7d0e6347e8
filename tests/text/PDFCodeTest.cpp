/*
 * Tests ReadTextString and EncodeTextString against tables of cases, then against every printable
 * character the code page maps to one UTF-16 unit. Each parameterized case feeds bytes through a
 * TMemoryStream and compares the decoded text. It also checks what remains unread, which pins
 * where reading stops. The round-trip tests compare the encoder's output with a body built
 * independently here, then decode it both as a literal and as a hex string. Decoded text is in the
 * local code page, and characters it cannot hold become '?'.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "text/PDFCode.h"

namespace {

using namespace std::string_literals;

// allowLocalText is passed straight to ReadTextString; expected is local code-page text.
struct DecodeCase {
    const char* name;
    std::string data;
    bool allowLocalText;
    std::string expected;
    std::string rest;  // what the stream still holds afterwards
};

// Lets gtest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
    return out << c.name;
}

class ReadTextStringTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReadTextStringTest, DecodesAndStopsAfterTheValue) {
    const DecodeCase& c = GetParam();
    TMemoryStream stream(c.data);
    EXPECT_EQ(ReadTextString(stream, c.allowLocalText), c.expected);
    // Position counts the bytes consumed, so the unread tail must equal rest.
    EXPECT_EQ(c.data.substr(static_cast<std::size_t>(stream.Position())), c.rest);
}

// \101 is 65, 'A'. An octal run stops after three digits, at ')' or at a non-digit, but 8 and 9
// still count at face value, so \18 is 1*8+8 = 16. \777 is 511, kept modulo 256 as 0xFF. An open
// parenthesis that never closes falls back to the first ')'. A leading FE FF, raw or escaped,
// switches to UTF-16, which drops an odd trailing byte and markers delimited by 1B.
const DecodeCase kLiteralCases[] = {
    {"Plain", "(Hello) ", true, "Hello", " "},
    {"EscapedParentheses", "(a\\(b\\)c)", true, "a(b)c", ""},
    {"EscapedBackslash", "(a\\\\b)", true, "a\\b", ""},
    {"BalancedInnerParentheses", "(a(b)c)d", true, "a(b)c", "d"},
    {"NestedTwice", "(x((y))z)", true, "x((y))z", ""},
    {"StrayOpenFallsBackToFirstClose", "(x(y) /Author (z)", true, "x(y", " /Author (z)"},
    {"NamedEscapes", "(\\n\\r\\t\\b\\f)", true, "\n\r\t\b\f", ""},
    {"OctalEscapes", "(\\101\\102C)", true, "ABC", ""},
    {"OctalEndsAfterThreeDigits", "(\\0053)", true, "\x05"s + "3", ""},
    {"OctalClosedByParenthesis", "(\\7)x", true, "\x07", "x"},
    {"OctalEightAndNineAtFaceValue", "(\\18)", true, "\x10", ""},
    {"OctalModulo256", "(\\777\\400)", true, "\xFF\x00"s, ""},
    {"LineContinuationCrLf", "(line\\\r\nmore)", true, "linemore", ""},
    {"LineContinuationCr", "(a\\\rb)", true, "ab", ""},
    {"LineContinuationLf", "(a\\\nb)", true, "ab", ""},
    {"UnknownEscapeDropped", "(\\q)", true, "", ""},
    {"BackslashAtEnd", "(a\\", true, "a", ""},
    {"Unterminated", "(abc", true, "abc", ""},
    {"RawLineBreaksKept", "(a\r\nb)", true, "a\r\nb", ""},
    {"HighBytesKept", "(\xE9\t\x82\xA0)", true, "\xE9\t\x82\xA0", ""},
    {"HighBytesFiltered", "(\xE9\tA)", false, "??A", ""},
    {"ZeroKeptAsLocalText", "(a\\000b)", true, "a\0b"s, ""},
    {"ZeroEndsFilteredText", "(a\\000b)", false, "a", ""},
    {"BrokenEscapedMark", "(\\376x)", true, "\xFEx", ""},
    {"ShortEscapedMark", "(\\376\\37)", true, "\xFE\x1F", ""},
    {"RawMark", "(\xFE\xFF\x00"s + "A\x00"s + "B)", true, "AB", ""},
    {"EscapedMark", "(\\376\\377\\000A\\000B)", true, "AB", ""},
    {"RawMarkOddByteDropped", "(\xFE\xFF\x00"s + "A\x00)"s, true, "A", ""},
    {"RawMarkLanguageMarker", "(\xFE\xFF\x00\x1Bja\x00\x1B\x00"s + "A)", true, "A", ""},
    {"EscapedMarkLanguageMarker", "(\\376\\377\\000\\033ja\\000\\033\\000A)", true, "A", ""},
    {"UnicodeIgnoresAllowLocalText", "(\\376\\377\\060\\102)", false, "\x82\xA0", ""},
};
INSTANTIATE_TEST_SUITE_P(Literal, ReadTextStringTest, testing::ValuesIn(kLiteralCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hex strings skip white space, drop a lone last digit and accept a lower-case FEFF. A tab, a
// zero, units the code page lacks and each surrogate half each become '?'. U+3042 becomes the two
// bytes 82 A0, and U+FF71 the single byte B1.
const DecodeCase kHexCases[] = {
    {"Plain", "<48656C6C6F>x", true, "Hello", "x"},
    {"WhiteSpaceIgnored", "<48 65\r\n6C 6C 6F>", true, "Hello", ""},
    {"OddDigitDropped", "<414>", true, "A", ""},
    {"ZeroEndsText", "<4100FF>", true, "A", ""},
    {"ShortValue", "<FE>", true, "\xFE", ""},
    {"HighByteFiltered", "<E941>", false, "?A", ""},
    {"Unterminated", "<4142", true, "AB", ""},
    {"Unicode", "<FEFF00410042>", true, "AB", ""},
    {"UnicodeLowerCaseMark", "<feff00410042>", true, "AB", ""},
    {"UnicodeHiragana", "<FEFF3042>", true, "\x82\xA0", ""},
    {"UnicodeLanguageMarker", "<FEFF001B6a61001B3042>", true, "\x82\xA0", ""},
    {"UnicodeLanguageAndCountryMarker", "<FEFF001B6A614A50001B0041>", true, "A", ""},
    {"UnicodeMarkerAlone", "<FEFF001B6A61001B>", true, "", ""},
    {"UnicodeTab", "<FEFF0009>", true, "?", ""},
    {"UnicodeZero", "<FEFF0000>", true, "?", ""},
    {"UnicodeLackingInCodePage", "<FEFF00E9>", true, "?", ""},
    {"UnicodeSurrogatesNotJoined", "<FEFFD83DDE00>", true, "??", ""},
    {"UnicodeHalfWidthKatakana", "<FEFFFF71>", true, "\xB1", ""},
    {"UnicodeTrailingDigitsDropped", "<FEFF0041004>", true, "A", ""},
};
INSTANTIATE_TEST_SUITE_P(Hex, ReadTextStringTest, testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader passes over other tokens, such as a reference, to reach a string. With no string it
// returns empty and consumes everything.
const DecodeCase kSearchCases[] = {
    {"ReferenceIsPassedOver", " 12 0 R /Author (X) >>", true, "X", " >>"},
    {"EmptyStream", "", true, "", ""},
    {"NoString", "/Name 12 0 R", true, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Search, ReadTextStringTest, testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    const char* name;
    std::string local;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const EncodeCase& c) {
    return out << c.name;
}

class EncodeTextStringTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTextStringTest, WritesTheUtf16Body) {
    EXPECT_EQ(EncodeTextString(GetParam().local), GetParam().body);
}

// A body starts with the escaped FE FF mark, then big-endian UTF-16 with delimiters escaped and
// bytes outside 0x20..0x7F in octal. U+3042 gives 0x30 '0' and 0x42 'B'. The input stops at its
// first zero byte, so text starting with one gives an empty body. A lone lead byte becomes '?'.
const EncodeCase kEncodeCases[] = {
    {"Empty", "", ""},
    {"Ascii", "AB", "\\376\\377\\000A\\000B"},
    {"Parentheses", "a(b)", "\\376\\377\\000a\\000\\(\\000b\\000\\)"},
    {"Backslash", "\\", "\\376\\377\\000\\\\"},
    {"Tab", "\t", "\\376\\377\\000\\011"},
    {"LineFeed", "\n", "\\376\\377\\000\\012"},
    {"Delete", "\x7F", "\\376\\377\\000\x7F"},
    {"Hiragana", "\x82\xA0", "\\376\\3770B"},
    {"HalfWidthKatakana", "\xB1", "\\376\\377\\377q"},
    {"EndsAtZeroByte", "A\0B"s, "\\376\\377\\000A"},
    {"ZeroFirst", "\0A"s, ""},
    {"LoneLeadByte", "\x82", "\\376\\377\\000?"},
};
INSTANTIATE_TEST_SUITE_P(Bodies, EncodeTextStringTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Every printable character of the code page -----------------------------

std::vector<std::string> PrintableLocalCharacters() {
    // Single bytes 0x20..0x7E and 0xA1..0xDF come first. Then each lead in 0x81..0x9F or
    // 0xE0..0xFC is paired with each trail in 0x40..0xFC except 0x7F. A pair is kept only when it
    // converts to one UTF-16 unit other than '?'.
    std::vector<std::string> chars;
    for (int b = 0x20; b <= 0x7E; ++b) chars.emplace_back(1, static_cast<char>(b));
    for (int b = 0xA1; b <= 0xDF; ++b) chars.emplace_back(1, static_cast<char>(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string units = LocalToUtf16(c);
            if (units.size() == 1 && units[0] != u'?') chars.push_back(c);
        }
    }
    return chars;
}

// The body written independently of the encoder: octal for every byte
// outside 0x20..0x7F, a backslash before the three delimiters.
std::string ExpectedBody(char16_t unit) {
    std::string body = "\\376\\377";
    // High byte then low byte, the big-endian order the encoder writes.
    for (const unsigned byte : {static_cast<unsigned>(unit >> 8), unit & 0xFFu}) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            body += '\\';
            body += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x7F) {
            body += static_cast<char>(byte);
        } else {
            char octal[5];
            // %03o gives three octal digits: 0x0A gives \012.
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            body += octal;
        }
    }
    return body;
}

std::string HexOf(char16_t unit) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unit));
    return hex;
}

TEST(CodePageRoundTrip, EveryPrintableCharacterSurvivesEncodeAndDecode) {
    const std::vector<std::string> chars = PrintableLocalCharacters();
    // A floor on the count, so the loop cannot pass by testing a near-empty list.
    ASSERT_GT(chars.size(), 7000u);
    int failures = 0;
    for (const std::string& c : chars) {
        const char16_t unit = LocalToUtf16(c)[0];
        // Characters the code page holds twice come back in their standard form.
        const std::string canonical = Utf16ToLocal(std::u16string(1, unit));
        const std::string body = EncodeTextString(c);

        TMemoryStream literal("(" + body + ")");
        TMemoryStream hex("<FEFF" + HexOf(unit) + ">");
        // Four checks per character: the encoder's body, the literal decode, the hex decode, and
        // that the canonical form converts back to itself.
        const bool ok = body == ExpectedBody(unit) && ReadTextString(literal, true) == canonical &&
                        ReadTextString(hex, true) == canonical &&
                        Utf16ToLocal(LocalToUtf16(canonical)) == canonical;
        // Reports only the first ten failures but counts them all.
        if (!ok && ++failures <= 10) ADD_FAILURE() << "character U+" << HexOf(unit);
    }
    EXPECT_EQ(failures, 0);
}

TEST(CodePageRoundTrip, MixedTextSurvivesAndControlCharactersBecomeQuestionMarks) {
    // Mixes delimiters, a backslash, a two-byte and a one-byte local character, and CR LF, all of
    // which come back unchanged. The "/Title " prefix makes the reader search for the string. The
    // tab case below comes back as '?'.
    const std::string text = "Title (draft) \\ \x82\xA0\xB1 end\r\n";
    TMemoryStream stream("/Title (" + EncodeTextString(text) + ")");
    EXPECT_EQ(ReadTextString(stream, true), text);

    TMemoryStream withTab("(" + EncodeTextString("a\tb") + ")");
    EXPECT_EQ(ReadTextString(withTab, true), "a?b");
}

}  // namespace
