// The token scanner: reads through the stream's inline window, a run of bytes at a time.

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

constexpr std::array<bool, 256> MakeDelimiterTable() {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'\n', '\r', ' ', '%', '(', ')', '/', '<', '>', '[', ']'})
        table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kDelimiters = MakeDelimiterTable();

// Every byte but the three whitespace bytes: where a run of whitespace ends.
constexpr std::array<bool, 256> MakeNonWhiteSpaceTable() {
    std::array<bool, 256> table{};
    table.fill(true);
    for (const unsigned char c : {'\n', '\r', ' '}) table[c] = false;
    return table;
}
constexpr std::array<bool, 256> kNonWhiteSpace = MakeNonWhiteSpaceTable();

[[noreturn]] void RaiseEndOfData() {
    throw EReadError("ストリーム読み込みエラー");
}

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

bool IsPDFDelimiter(int byte) {
    return byte >= 0 && byte < 256 && kDelimiters[static_cast<unsigned>(byte)];
}

void SkipWhiteSpace(TStream& stream) {
    if (stream.SkipUntil(kNonWhiteSpace.data()) < 0) RaiseEndOfData();
}

void SkipLine(TStream& stream) {
    std::uint8_t byte;
    do {
        byte = stream.ReadByteExact();
    } while (byte != '\n' && byte != '\r');
}

// Runs of regular bytes are taken a window at a time; the result is that of
// reading byte by byte: a delimiter ends a token and stays in the stream, and
// the end of the data inside a token is a read error.
void ReadToken(TStream& stream, std::string& token) {
    token.clear();
    SkipWhiteSpace(stream);
    const std::uint8_t first = stream.ReadByteExact();
    token.push_back(static_cast<char>(first));
    // A delimiter other than "/" is a token of its own; a name runs from
    // its slash to the next delimiter.
    if (kDelimiters[first] && first != '/') return;
    if (stream.AppendUntil(token, kDelimiters.data()) < 0) RaiseEndOfData();
}

std::string ReadToken(TStream& stream) {
    std::string token;
    ReadToken(stream, token);
    return token;
}

void SkipString(TStream& stream) {
    for (;;) {
        int byte = stream.ReadByte();
        if (byte < 0 || byte == ')') return;
        if (byte != '\\') continue;
        byte = stream.ReadByte();
        if (byte < 0) return;
        if (byte == '\r') {
            const int next = stream.ReadByte();
            if (next >= 0 && next != '\n') stream.StepBack();
        } else if (IsDigit(byte)) {
            // An octal escape of up to three digits (8 and 9 included).
            for (int i = 0; i < 2; ++i) {
                byte = stream.ReadByte();
                if (byte < 0 || byte == ')') return;
                if (!IsDigit(byte)) {
                    stream.StepBack();
                    break;
                }
            }
        }
        // Anything else after the backslash is the escaped byte itself.
    }
}

void SkipObjectHeader(TStream& stream) {
    std::string token;
    for (int i = 0; i < 4; ++i) ReadToken(stream, token);
    if (token == "%")
        SkipLine(stream);
    else
        stream.Seek(-static_cast<std::int64_t>(token.size()));
}

bool SkipDictionary(TStream& stream) {
    int depth = 0;
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "<") {
            ++depth;
        } else if (token == ">") {
            if (--depth == 0) return true;
        } else if (token == "%") {
            SkipLine(stream);
        } else if (token == "(") {
            SkipString(stream);
        } else if (token == "endobj") {
            return false;
        }
    }
}

bool SkipArray(TStream& stream) {
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "]") return true;
        if (token == "<") {
            stream.StepBack();
            if (!SkipDictionary(stream)) return false;
        } else if (token == "%") {
            SkipLine(stream);
        } else if (token == "(") {
            SkipString(stream);
        } else if (token == "endobj") {
            return false;
        }
    }
}

namespace {

// A real number as the platform's float conversion takes it: an optional
// sign, digits with at most one decimal point, an optional exponent.
bool TryTextToFloat(std::string_view text, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == expStart) return false;
    }
    if (i != text.size()) return false;
    std::string body(text.substr(start));
    if (body.front() == '.') body.insert(body.begin(), '0');
    double magnitude = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// Nearest integer, halves to the even neighbour, kept to its low 32 bits.
bool TryRoundToInt32(double value, std::int32_t& result) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) return false;
    result =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
    return true;
}

bool IsBoxNumberStart(char c) {
    return c == '+' || c == '-' || c == '.' || IsDigit(c);
}
bool IsBoxNumberEnd(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == ']';
}

}  // namespace

void ParseBox(std::string_view text, TPDFBox& box) {
    box = TPDFBox{};
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::int32_t values[4] = {0, 0, 0, 0};
    std::size_t cursor = 0;
    for (std::int32_t& value : values) {
        while (cursor < text.size() && !IsBoxNumberStart(text[cursor])) ++cursor;
        const std::size_t start = cursor;
        while (cursor < text.size() && !IsBoxNumberEnd(text[cursor])) ++cursor;
        const std::string_view number =
            cursor == start ? std::string_view("0") : text.substr(start, cursor - start);
        double real = 0;
        if (!TryTextToFloat(number, real) || !TryRoundToInt32(real, value)) return;
    }
    box.Left = values[0];
    box.Bottom = values[1];
    box.Right = values[2];
    box.Top = values[3];
}

bool TryTokenToInt(std::string_view token, std::int32_t& value) {
    if (token.empty()) return false;
    std::size_t start = 0;
    if (token[0] == '+' || token[0] == '-') start = 1;
    if (start == token.size()) return false;
    std::int64_t magnitude = 0;
    for (std::size_t i = start; i < token.size(); ++i) {
        if (!IsDigit(token[i])) return false;
        magnitude = magnitude * 10 + (token[i] - '0');
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    const std::int64_t signedValue = token[0] == '-' ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t TokenToIntDef(std::string_view token, std::int32_t fallback) {
    std::int32_t value = fallback;
    return TryTokenToInt(token, value) ? value : fallback;
}
