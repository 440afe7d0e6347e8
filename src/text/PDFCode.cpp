/*
 * Decodes PDF string values into local text and encodes local text back into literal-string
 * bodies. ReadTextString finds the value's opening byte and hands over to ReadLiteralValue or
 * ReadHexValue. These peek at the mark after the opener, step the stream back when it is absent,
 * and pick one of the five readers. The literal readers share ReadBalancedLiteralBody and its
 * escape handling, and every UTF-16 reader ends in UnitsToLocal. Encoding runs the other way,
 * through UTF-16 and AppendEscapedByte, while TextStringToUtf8 decodes marked values itself and
 * sends unmarked ones back through ReadTextString on a memory stream.
 */
#include "text/PDFCode.h"

#include <cstdint>
#include <exception>
#include <string>

#include "analysis/PDFModel.h"
#include "platform/CodePage.h"

namespace {

constexpr char16_t kEscapeUnit = 0x001B;

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

int HexValue(int byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

bool IsHexDigit(int byte) {
    return HexValue(byte) >= 0;
}

// ---- Literal bodies ------------------------------------------------------

struct LiteralBody {
    // The decoded bytes, escapes resolved; inner parentheses are kept as they appear.
    std::string bytes;
    bool closed = false;      // the closing ")" was found
    bool sawNesting = false;  // an unescaped "(" occurred inside
};

// An octal escape after its first digit. Digits 8 and 9 count with their face
// value, as producers that write them expect. A byte that ends the escape is
// left in the stream for the body loop (a ")" there closes the string).
char ReadOctalEscape(TStream& stream, int firstDigit) {
    // Example: \101 gives 1*64 + 0*8 + 1 = 65, "A"; \19 gives 1*8 + 9 = 17, since 9 is taken at
    // face value; \777 gives 511, and the mask keeps 0xFF.
    int value = firstDigit - '0';
    // At most two more digits follow the first; the end of the data simply stops the escape.
    for (int digits = 1; digits < 3; ++digits) {
        const int byte = stream.ReadByte();
        if (byte < 0) break;
        if (!IsDigit(byte)) {
            stream.StepBack();
            break;
        }
        value = value * 8 + (byte - '0');
    }
    return static_cast<char>(value & 0xFF);
}

// What a backslash and the byte after it yield: -1 for nothing.
int ReadEscape(TStream& stream, bool& bodyEnds) {
    const int byte = stream.ReadByte();
    switch (byte) {
        // The end of the data right after a backslash: bodyEnds tells the caller to stop with what
        // it has, the string left unclosed.
        case -1:
            bodyEnds = true;
            return -1;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        case 'b':
            return 0x08;
        case 'f':
            return 0x0C;
        case '(':
        case ')':
        case '\\':
            return byte;
        // A backslash before a line end continues the line, so nothing is kept.
        case '\n':
            return -1;
        case '\r': {
            // CR LF counts as one line end; after a lone CR the byte read is put back.
            const int next = stream.ReadByte();
            if (next >= 0 && next != '\n') stream.StepBack();
            return -1;
        }
        default:
            if (IsDigit(byte)) return static_cast<unsigned char>(ReadOctalEscape(stream, byte));
            return -1;  // an unknown escape drops both bytes
    }
}

// The body after the opening parenthesis. With countParens, balanced inner
// parentheses belong to the body, as the PDF syntax allows them unescaped.
LiteralBody ReadLiteralBody(TStream& stream, bool countParens) {
    LiteralBody body;
    // Inner "(" not yet closed; a ")" closes the string only at depth 0.
    int depth = 0;
    for (;;) {
        const int byte = stream.ReadByte();
        if (byte < 0) return body;
        // Example with countParens: "a(b)c)" raises depth to 1 at "(", lowers it to 0 at the first
        // ")", and the second ")" closes the body as "a(b)c"; both inner parentheses are kept,
        // since these branches fall through to the push below.
        if (byte == ')') {
            if (depth == 0) {
                body.closed = true;
                return body;
            }
            --depth;
        } else if (byte == '(') {
            body.sawNesting = true;
            // Without countParens the "(" is kept but depth stays 0, so the next ")" closes the
            // body.
            if (countParens) ++depth;
        } else if (byte == '\\') {
            bool bodyEnds = false;
            const int value = ReadEscape(stream, bodyEnds);
            if (bodyEnds) return body;
            if (value >= 0) body.bytes.push_back(static_cast<char>(value));
            // Only the value an escape yields is stored, never the backslash or the escape's own
            // bytes.
            continue;
        }
        body.bytes.push_back(static_cast<char>(byte));
    }
}

// Balanced inner parentheses are kept; when counting them never finds the
// end (a stray "(" in a damaged string), the first ")" ends the body instead,
// so that the value cannot swallow the entries that follow it.
std::string ReadBalancedLiteralBody(TStream& stream) {
    // Start of the body, for a second pass.
    const std::int64_t start = stream.Position();
    LiteralBody body = ReadLiteralBody(stream, true);
    // Example: "a(b)" followed by the end of the data never closes with counting but saw a "(", so
    // it is read again from the start and the first ")" ends it as "a(b". A body with no "(" is
    // not read again.
    if (!body.closed && body.sawNesting) {
        stream.SetPosition(start);
        body = ReadLiteralBody(stream, false);
    }
    return std::move(body.bytes);
}

// ---- Conversion to local text ---------------------------------------------

bool IsPrintableLocalChar(std::string_view text) {
    if (text.empty()) return false;
    // One byte passes when it is LF, CR, printable ASCII or in CP932's single-byte range
    // 0xA1..0xDF; longer text passes when its first two bytes form a CP932 lead and trail pair,
    // later bytes unchecked.
    const auto first = static_cast<unsigned char>(text[0]);
    if (text.size() == 1)
        return first == 0x0A || first == 0x0D || (first >= 0x20 && first <= 0x7E) ||
               (first >= 0xA1 && first <= 0xDF);
    const auto second = static_cast<unsigned char>(text[1]);
    const bool leadByte = (first >= 0x80 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
    const bool trailByte = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
    return leadByte && trailByte;
}

std::string UnicodeCharToLocal(char16_t unit) {
    // ASCII maps to itself in CP932; only the rest needs the converter.
    if (unit == 0x0A || unit == 0x0D || (unit >= 0x20 && unit <= 0x7E))
        return std::string(1, static_cast<char>(unit));
    // Zero is not converted: its empty text fails the check below and becomes "?", like any result
    // that is not one printable local character.
    std::string local = unit == 0 ? std::string() : UnicodeCharToLocalText(unit);
    return IsPrintableLocalChar(local) ? local : std::string("?");
}

// A language marker (ESC, a language code of one or two code units, ESC) at
// the start says nothing about the text itself and is dropped.
void DropLanguageMarker(std::u16string& units) {
    // Example: ESC x y ESC loses four units and ESC x ESC three; without an ESC at the third or
    // fourth place nothing is removed.
    if (units.size() < 3 || units[0] != kEscapeUnit) return;
    if (units[2] == kEscapeUnit) {
        units.erase(0, 3);
    } else if (units.size() >= 4 && units[3] == kEscapeUnit) {
        units.erase(0, 4);
    }
}

std::string UnitsToLocal(std::u16string units) {
    DropLanguageMarker(units);
    std::string local;
    // One byte per unit reserved; double-byte characters grow it further.
    local.reserve(units.size());
    for (const char16_t unit : units) local += UnicodeCharToLocal(unit);
    return local;
}

std::string FilterToAscii(std::string_view text) {
    // Bytes after the first zero are dropped, and npos keeps the whole text. Example: "A\xE9B"
    // becomes "A?B".
    text = text.substr(0, text.find('\0'));
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = byte == 0x0A || byte == 0x0D || (byte >= 0x20 && byte <= 0x7E);
        result.push_back(kept ? c : '?');
    }
    return result;
}

// ---- The five forms ---------------------------------------------------------

std::string ReadLiteralString(TStream& stream, bool AllowLocalText) {
    std::string text = ReadBalancedLiteralBody(stream);
    // With AllowLocalText the bytes pass as they are, zero bytes included.
    return AllowLocalText ? text : FilterToAscii(text);
}

std::string ReadUnicodeLiteral(TStream& stream) {
    // ReadLiteralValue has already consumed the raw mark FE FF; the body's bytes are paired
    // big-endian into units.
    return UnitsToLocal(BigEndianBytesToUnits(ReadBalancedLiteralBody(stream)));
}

std::string ReadEscapedUnicodeLiteral(TStream& stream) {
    // ReadLiteralValue has already consumed the escaped mark \376\377; the octal escapes in the
    // body are resolved to bytes before pairing.
    return UnitsToLocal(BigEndianBytesToUnits(ReadBalancedLiteralBody(stream)));
}

std::string ReadHexDigits(TStream& stream) {
    std::string digits;
    for (;;) {
        const int byte = stream.ReadByte();
        // Whitespace and any other byte that is not a hex digit are passed over; the value ends at
        // ">" or at the end of the data.
        if (byte < 0 || byte == '>') return digits;
        if (IsHexDigit(byte)) digits.push_back(static_cast<char>(byte));
    }
}

std::string HexToBytes(std::string_view digits) {
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    // Pairs of digits make bytes, and an odd last digit is dropped. Example: "414" gives "A".
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    return bytes;
}

std::string UnicodeHexToLocal(std::string_view digits) {
    std::u16string units;
    units.reserve(digits.size() / 4);
    // Four digits make one code unit, and one to three left over are dropped. Example: "00410042"
    // gives units 0x0041 and 0x0042, "AB".
    for (std::size_t i = 0; i + 3 < digits.size(); i += 4) {
        int unit = 0;
        for (std::size_t k = 0; k < 4; ++k) unit = unit * 16 + HexValue(digits[i + k]);
        units.push_back(static_cast<char16_t>(unit));
    }
    return UnitsToLocal(std::move(units));
}

std::string ReadHexString(TStream& stream, bool AllowLocalText) {
    std::string bytes = HexToBytes(ReadHexDigits(stream));
    // Cut at the first zero byte; with none, find gives npos and min keeps the size.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return AllowLocalText ? bytes : FilterToAscii(bytes);
}

std::string ReadUnicodeHexString(TStream& stream) {
    return UnicodeHexToLocal(ReadHexDigits(stream));
}

// ---- Choosing the form ------------------------------------------------------

bool IsUnicodeHexMark(const char (&bytes)[4]) {
    // Lower-case ASCII is raised, so "feff" and "FeFf" match as well as "FEFF".
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return upper(bytes[0]) == 'F' && upper(bytes[1]) == 'E' && upper(bytes[2]) == 'F' &&
           upper(bytes[3]) == 'F';
}

// After "<": the mark FEFF, in either case, selects UTF-16.
std::string ReadHexValue(TStream& stream, bool AllowLocalText) {
    char mark[4];
    // On a short read at the end of the data or on another mark, the stream steps back over
    // exactly what was read, so ReadHexString sees every digit. The mark must be the four bytes
    // right after "<": "FE FF" with a space does not match.
    const std::size_t read = stream.Read(mark, sizeof mark);
    if (read == sizeof mark && IsUnicodeHexMark(mark)) return ReadUnicodeHexString(stream);
    stream.Seek(-static_cast<std::int64_t>(read));
    return ReadHexString(stream, AllowLocalText);
}

// After "(": the raw mark FE FF or its escaped form \376\377 selects UTF-16.
std::string ReadLiteralValue(TStream& stream, bool AllowLocalText) {
    char head[2];
    const std::size_t read = stream.Read(head, sizeof head);
    if (read == 2 && head[0] == '\xFE' && head[1] == '\xFF') return ReadUnicodeLiteral(stream);
    // A backslash and "3" may begin the escaped mark, and the six bytes "76\377" must follow.
    // Otherwise both reads are undone: "\101..." steps back 2 + 6 bytes, fewer at the end of the
    // data, and the literal reader sees the escape from its backslash.
    if (read == 2 && head[0] == '\\' && head[1] == '3') {
        constexpr std::string_view kRest = "76\\377";
        char rest[6];
        const std::size_t more = stream.Read(rest, sizeof rest);
        if (more == kRest.size() && std::string_view(rest, more) == kRest)
            return ReadEscapedUnicodeLiteral(stream);
        stream.Seek(-static_cast<std::int64_t>(read + more));
        return ReadLiteralString(stream, AllowLocalText);
    }
    stream.Seek(-static_cast<std::int64_t>(read));
    return ReadLiteralString(stream, AllowLocalText);
}

// ---- Encoding ---------------------------------------------------------------

void AppendEscapedByte(std::string& body, unsigned byte) {
    // Delimiters get a backslash, other bytes from 0x20 to 0x7F are written as they are, and the
    // rest become three octal digits. Example: 0xFE gives "\376", 0x00 gives "\000".
    if (byte == '(' || byte == ')' || byte == '\\') {
        body.push_back('\\');
        body.push_back(static_cast<char>(byte));
    } else if (byte >= 0x20 && byte <= 0x7F) {
        body.push_back(static_cast<char>(byte));
    } else {
        body.push_back('\\');
        body.push_back(static_cast<char>('0' + ((byte >> 6) & 3)));
        body.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
        body.push_back(static_cast<char>('0' + (byte & 7)));
    }
}

}  // namespace

std::string ReadTextString(TStream& stream, bool AllowLocalText) {
    try {
        for (;;) {
            // Every byte before the first "(" or "<" is passed over, whatever it is. The loop ends
            // only by returning or by an exception, and the catch turns any std::exception into
            // the empty text.
            const std::uint8_t byte = stream.ReadByteExact();
            if (byte == '(') return ReadLiteralValue(stream, AllowLocalText);
            if (byte == '<') return ReadHexValue(stream, AllowLocalText);
        }
    } catch (const std::exception&) {
        return {};
    }
}

std::string EncodeTextString(std::string_view local) {
    // Text after the first zero byte is not encoded.
    local = local.substr(0, local.find('\0'));
    return EncodeUnicodeTextString(LocalToUtf16(local));
}

std::string EncodeUnicodeTextString(std::u16string_view units) {
    if (units.empty()) return {};
    // Example: "A" becomes the unit 0x0041, so the body is "\376\377\000A".
    std::string body = "\\376\\377";
    // Each unit takes at most two four-character octal escapes.
    body.reserve(body.size() + units.size() * 8);
    for (const char16_t unit : units) {
        AppendEscapedByte(body, static_cast<unsigned>(unit) >> 8);
        AppendEscapedByte(body, static_cast<unsigned>(unit) & 0xFF);
    }
    return body;
}

std::string TextStringToUtf8(std::string_view written, bool AllowLocalText) {
    try {
        // An exception while decoding gives the empty text here, without the fallback reading
        // below.
        const std::string bytes = DecodeStringBytes(written);
        if (bytes.starts_with("\xFE\xFF")) {
            std::u16string units = BigEndianBytesToUnits(std::string_view(bytes).substr(2));
            DropLanguageMarker(units);
            // The text ends at the first zero unit.
            return Utf16ToUtf8(units.substr(0, units.find(u'\0')));
        }
        // PDF 2.0's UTF-8 strings; a broken sequence becomes U+FFFD.
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            const std::string_view text = std::string_view(bytes).substr(3);
            // Cut at the first zero byte before the round trip.
            return Utf16ToUtf8(Utf8ToUtf16(text.substr(0, text.find('\0'))));
        }
    } catch (const std::exception&) {
        return {};
    }
    // A value without either mark is parsed again from its written form, so its escapes or hex
    // digits are resolved by ReadTextString.
    TMemoryStream stream{std::string(written)};
    return LocalToUtf8(ReadTextString(stream, AllowLocalText));
}
