// The token scanner: reads through the stream's inline window, a run of bytes at a time.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
#include "platform/Errors.h"

namespace {

// The read error that every token read raises when the data runs out; callers that only probe,
// such as the reference readers below, catch it and rewind.
[[noreturn]] void RaiseEndOfData() {
    throw EReadError("ストリーム読み込みエラー");
}

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

void SkipWhiteSpace(TStream& stream) {
    // A negative result from SkipUntil means no non-space byte remains, so a token read at the end
    // of the data always throws rather than yielding an empty token.
    if (stream.SkipUntil(kPdfNonSpace.data()) < 0) RaiseEndOfData();
}

void SkipLine(TStream& stream) {
    // Consumes bytes through the first CR or LF. For a CR LF pair only the CR is taken, and the LF
    // is left for the next white-space skip.
    std::uint8_t byte;
    do {
        byte = stream.ReadByteExact();
    } while (byte != '\n' && byte != '\r');
}

// Runs of regular bytes are taken a window at a time; the result is that of
// reading byte by byte: a delimiter ends a token and stays in the stream, and
// the end of the data inside a token is a read error.
void ReadToken(TStream& stream, std::string& token) {
    // Cleared first so that a caller can reuse one buffer across many reads.
    token.clear();
    SkipWhiteSpace(stream);
    const std::uint8_t first = stream.ReadByteExact();
    token.push_back(static_cast<char>(first));
    // A delimiter other than "/" is a token of its own; a name runs from
    // its slash to the next delimiter.
    if (kPdfBreak[first] && first != '/') return;
    // Appends bytes up to the next byte flagged in kPdfBreak and leaves that byte unread. For
    // example, "/Type/Pages" gives "/Type" and leaves "/Pages" for the next read.
    if (stream.AppendUntil(token, kPdfBreak.data()) < 0) RaiseEndOfData();
}

std::string ReadToken(TStream& stream) {
    std::string token;
    ReadToken(stream, token);
    return token;
}

// Balanced parentheses nest inside a literal string; an escaped one does not count.
void SkipString(TStream& stream) {
    // Starts at 1 because the caller has already consumed the opening "(". For "(a(b)c)", depth
    // goes to 2 at the inner "(", back to 1, and reaches 0 at the last ")".
    int depth = 1;
    for (;;) {
        int byte = stream.ReadByte();
        // An unterminated string ends quietly at the end of the data instead of raising.
        if (byte < 0) return;
        if (byte == '(') ++depth;
        if (byte == ')' && --depth == 0) return;
        if (byte != '\\') continue;
        // The byte after a backslash is consumed here, so "\)" or "\(" never changes the depth.
        byte = stream.ReadByte();
        if (byte < 0) return;
        // A backslash, CR, LF sequence is consumed as one line continuation. A CR followed by
        // anything else steps back, so that byte, even a parenthesis, is examined normally.
        if (byte == '\r') {
            const int next = stream.ReadByte();
            if (next >= 0 && next != '\n') stream.StepBack();
        }
        // Octal digits and every other escaped byte are plain bytes here:
        // only the parentheses matter for where the string ends.
    }
}

void SkipObjectHeader(TStream& stream) {
    std::string token;
    // Reads "n g obj" and one further token. If that token starts a comment, the line is dropped;
    // otherwise the stream seeks back by the token's length so it is read again.
    for (int i = 0; i < 4; ++i) ReadToken(stream, token);
    if (token == "%")
        SkipLine(stream);
    else
        stream.Seek(-static_cast<std::int64_t>(token.size()));
}

namespace {

// A real number as the platform's float conversion takes it: an optional
// sign, digits with at most one decimal point, an optional exponent.
bool TryTextToFloat(std::string_view text, double& value) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is stripped and applied afterwards, because from_chars accepts no leading "+".
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" pass, but "." or "-"
    // alone fails.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // An exponent marker needs at least one digit, so "1e" or "1e+" fails.
        if (i == expStart) return false;
    }
    // Any trailing byte rejects the whole text: "12px" fails.
    if (i != text.size()) return false;
    std::string body(text.substr(start));
    if (body.front() == '.') body.insert(body.begin(), '0');
    double magnitude = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    // Out-of-range text such as "1e999" makes from_chars report an error, and that gives false.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// Nearest integer, halves to the even neighbour, kept to its low 32 bits.
bool TryRoundToInt32(double value, std::int32_t& result) {
    const double rounded = std::nearbyint(value);
    // Keeps the int64 conversion defined; NaN fails both comparisons and is rejected.
    if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) return false;
    // Only the low 32 bits remain: 4294967297 becomes 1, and 3000000000 becomes -1294967296.
    result =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
    return true;
}

bool IsBoxNumberStart(char c) {
    return c == '+' || c == '-' || c == '.' || IsDigit(c);
}
bool IsBoxNumberEnd(char c) {
    return IsPdfSpace(static_cast<unsigned char>(c)) || c == ']';
}

}  // namespace

void ParseBox(std::string_view text, TPDFBox& box) {
    // Reset first, so a box with any unreadable number stays all zero, because the early return
    // comes before the four assignments.
    box = TPDFBox{};
    const std::size_t nul = text.find('\0');
    // Text after the first NUL byte is ignored.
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
        // The bound allows one more than the int32 maximum so that "-2147483648" passes.
        // "2147483648" is then refused at the signed check. On failure, value is left untouched.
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

bool IsReferenceGenerationToken(std::string_view token) {
    // A generation is unsigned digits only; "0" is accepted.
    return !token.empty() && std::all_of(token.begin(), token.end(), IsDigit);
}

bool IsReferenceNumberToken(std::string_view token) {
    // An object number must contain a non-zero digit: "0" and "00" fail, while "007" passes.
    return IsReferenceGenerationToken(token) &&
           token.find_first_not_of('0') != std::string_view::npos;
}

// ---- Values and dictionary keys --------------------------------------------

void ReadTokenSkippingComments(TStream& stream, std::string& token) {
    ReadToken(stream, token);
    // "%" is a token of its own, so the rest of its line is dropped and reading goes on.
    while (token == "%") {
        SkipLine(stream);
        ReadToken(stream, token);
    }
}

// A reference is an object number, a generation and "R" as the two token
// rules above say, with white space and comments between them as anywhere
// else.
bool ReadReferenceTail(TStream& stream) {
    // On any mismatch or end of data, the position returns to mark. For example, "0 obj" after a
    // number fails and leaves the tokens to be read as other values.
    const std::int64_t mark = stream.Position();
    std::string token;
    try {
        ReadTokenSkippingComments(stream, token);
        if (IsReferenceGenerationToken(token)) {
            ReadTokenSkippingComments(stream, token);
            if (token == "R") return true;
        }
    } catch (const EReadError&) {
    }
    stream.SetPosition(mark);
    return false;
}

bool ReadReferenceValue(TStream& stream, std::int32_t& number) {
    const std::int64_t mark = stream.Position();
    std::string token;
    try {
        ReadTokenSkippingComments(stream, token);
        std::int32_t n = -1;
        // TryTokenToInt also rejects object numbers above the int32 maximum.
        if (IsReferenceNumberToken(token) && TryTokenToInt(token, n) && ReadReferenceTail(stream)) {
            number = n;
            return true;
        }
    } catch (const EReadError&) {
    }
    stream.SetPosition(mark);
    return false;
}

bool EndStreamFollows(TStream& stream, std::int64_t position) {
    // Allows an optional CR and then an optional LF before the keyword, so "\r\nendstream" matches
    // but "\n\rendstream" does not. The stream position is left after the bytes checked, and
    // callers set it again.
    if (position < 0 || position > stream.Size()) return false;
    stream.SetPosition(position);
    int byte = stream.ReadByte();
    if (byte == '\r') byte = stream.ReadByte();
    if (byte == '\n') byte = stream.ReadByte();
    for (const char expected : std::string_view("endstream")) {
        if (byte != static_cast<unsigned char>(expected)) return false;
        byte = stream.ReadByte();
    }
    return true;
}

std::int64_t StreamDataLength(TStream& stream, std::int64_t dataStart, std::int64_t declared,
                              std::int64_t limit, const TEndStreamSearch& search) {
    // The guard restores the caller's position, however the many seeks below move it.
    const TPositionGuard guard(stream);
    const std::int64_t available = std::max<std::int64_t>(stream.Size() - dataStart, 0);
    if (declared >= 0 && EndStreamFollows(stream, dataStart + declared)) return declared;
    std::int64_t end =
        search ? search(dataStart, limit) : FindText(stream, "endstream", dataStart, limit);
    // A recovered end in an object after this one is another stream's.
    if (end < 0 || (limit >= 0 && end >= limit))
        return std::clamp<std::int64_t>(declared, 0, available);
    auto before = [&](int byte) {
        if (end <= dataStart) return false;
        stream.SetPosition(end - 1);
        return stream.ReadByte() == byte;
    };
    // LF is checked before CR, so one CR LF pair is removed. With data at 100 and "\r\nendstream"
    // at 108, end goes to 108 and the length is 8.
    if (before('\n')) --end;
    if (before('\r')) --end;
    return end - dataStart;
}

std::int64_t FindLastText(TStream& stream, std::string_view text, std::int64_t from,
                          std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    std::int64_t chunk = 4096;
    std::string buffer;
    // Windows move backward from `to` and double up to 1 MiB each time.
    for (std::int64_t end = to; end > from; chunk = std::min<std::int64_t>(chunk * 2, 1 << 20)) {
        const std::int64_t start = std::max(from, end - chunk);
        // Each window reaches text.size() - 1 bytes past its end, so a match that straddles two
        // windows is still found. Because rfind takes the last match and windows go backward, the
        // last match that lies wholly inside [from, to) wins.
        const std::int64_t stop = std::min(to, end + static_cast<std::int64_t>(text.size()) - 1);
        buffer.resize(static_cast<std::size_t>(stop - start));
        stream.SetPosition(start);
        stream.ReadBuffer(buffer.data(), buffer.size());
        const std::size_t at = buffer.rfind(text);
        if (at != std::string::npos) return start + static_cast<std::int64_t>(at);
        end = start;
    }
    return -1;
}

std::int64_t FindText(TStream& stream, std::string_view text, std::int64_t from,
                      std::int64_t limit) {
    const std::int64_t size = stream.Size();
    const std::int64_t stop = limit >= 0 ? std::min(limit, size) : size;
    // Consecutive pieces overlap by this many bytes, so a match that crosses a piece boundary is
    // found.
    const auto overlap = static_cast<std::int64_t>(text.size()) - 1;
    std::int64_t piece = 4096;
    std::string buffer;
    for (std::int64_t at = std::max<std::int64_t>(from, 0); at < stop;
         at += piece, piece = std::min<std::int64_t>(piece * 2, 1 << 20)) {
        const std::int64_t length = std::min(piece + overlap, size - at);
        buffer.resize(static_cast<std::size_t>(length));
        stream.SetPosition(at);
        stream.ReadBuffer(buffer.data(), buffer.size());
        const std::size_t found = buffer.find(text);
        if (found == std::string::npos) continue;
        const std::int64_t start = at + static_cast<std::int64_t>(found);
        // A match must start before stop, though it may extend past it. A first match at or beyond
        // stop gives -1.
        return start < stop ? start : -1;
    }
    return -1;
}
