/*
 * Turns PDF syntax into TPdfValue trees and converts string and name bytes in both directions.
 * TPdfParser pulls tokens from a TPdfTokenizer and sends each one to ReadValue, which builds
 * arrays and dictionaries recursively up to ReadLimits().MaxDepth. References are recognised by
 * reading ahead on a copy of the tokenizer, so a failed look-ahead leaves the position untouched.
 * Damaged text does not raise: it sets Truncated_ or TooDeep_ and ends the value early. Each value
 * records its Start and End offsets in the parsed text, so TParsedObject::Raw can recover the
 * exact bytes that were written.
 */
#include "analysis/PDFModel.h"

#include <array>
#include <charconv>

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"

namespace {

// Returns -1 for a byte that is not a hex digit; DecodeHex skips such bytes and DecodeName keeps a
// '#' before them as written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Sign characters are not accepted, and an empty view is false, so only plain header numbers such
// as "12" or "0" pass.
bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Only the first byte is tested, so "-" or "." alone passes; Real still rejects them because
// from_chars must consume the whole text.
bool IsNumberStart(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A look at the bytes after an object number that rules out most numbers
// that start no reference (array items, lengths) without reading tokens
// ahead: unless a comment comes between, " g R" needs a run of digits that
// a break ends, then "R". It never rules out a reference the tokens form.
bool MayHoldReferenceTail(std::string_view text, std::size_t at) {
    const auto skipSpace = [&] {
        while (at < text.size() && kPdfSpace[static_cast<unsigned char>(text[at])]) ++at;
    };
    const auto isDigit = [&] { return text[at] >= '0' && text[at] <= '9'; };
    skipSpace();
    if (at == text.size()) return false;
    // A comment may stand between the number and " g R", so the token read in ReadReferenceTail
    // decides.
    if (text[at] == '%') return true;
    if (!isDigit()) return false;
    while (at < text.size() && isDigit()) ++at;
    // The digits must end at a break byte. For "5 0 R" the digits "0" are followed by a space and
    // then 'R', which gives true. For "5 6 7" the '7' after the second run gives false, and the
    // array keeps going number by number.
    if (at < text.size() && !kPdfBreak[static_cast<unsigned char>(text[at])]) return false;
    skipSpace();
    return at < text.size() && (text[at] == 'R' || text[at] == '%');
}

// Keywords that end an object's value: a container cut short by one of
// them ends there, and the keyword is left for the caller.
bool EndsObject(std::string_view word) {
    // "obj" is listed because in a damaged file a value may run on into the next object's "n g
    // obj" header, and the value must stop there.
    return word == "endobj" || word == "stream" || word == "endstream" || word == "obj";
}

// Takes the body without its outer parentheses, which is what DecodeStringBytes passes in.
std::string DecodeLiteral(std::string_view body) {
    std::string bytes;
    bytes.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r') {  // an unescaped line end reads as one line feed
            if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
            bytes.push_back('\n');
            continue;
        }
        // A backslash that is the last byte has nothing to escape and is dropped.
        if (c != '\\' || i + 1 >= body.size()) {
            if (c != '\\') bytes.push_back(c);
            continue;
        }
        const char e = body[++i];
        switch (e) {
            case 'n':
                bytes.push_back('\n');
                break;
            case 'r':
                bytes.push_back('\r');
                break;
            case 't':
                bytes.push_back('\t');
                break;
            case 'b':
                bytes.push_back('\b');
                break;
            case 'f':
                bytes.push_back('\f');
                break;
            // A backslash before a line end (CR, LF or CR LF) continues the string on the next
            // line and adds no byte.
            case '\r':
                if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
                break;
            case '\n':
                break;
            default:
                // Up to three octal digits are read, and only the low byte is kept: "\101" gives
                // 65, and "\777" gives 511, which is stored as 0xFF.
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0;
                         k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                         ++k)
                        value = value * 8 + (body[++i] - '0');
                    bytes.push_back(static_cast<char>(value & 0xFF));
                } else {
                    // An unknown escape keeps just the character, so "\(" gives "(" and "\q" gives
                    // "q".
                    bytes.push_back(e);
                }
        }
    }
    return bytes;
}

// Bytes that are not hex digits, such as white space, are skipped. With an odd count the last
// digit is padded with 0, so "ABC" gives 0xAB, 0xC0.
std::string DecodeHex(std::string_view body) {
    std::string bytes;
    int high = -1;
    for (const char c : body) {
        const int value = HexValue(c);
        if (value < 0) continue;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) bytes.push_back(static_cast<char>(high * 16));
    return bytes;
}

}  // namespace

// "#20" reads as a space. A '#' that is not followed by two hex digits, or that stands within the
// last two bytes, is kept as written.
std::string DecodeName(std::string_view raw) {
    std::string name;
    name.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            const int high = HexValue(raw[i + 1]);
            const int low = HexValue(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                name.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        name.push_back(raw[i]);
    }
    return name;
}

// An escape makes the written name longer than the name it reads as.
bool NameEqualsEscaped(std::string_view raw, std::string_view decoded) {
    // False for a raw name that has no '#', even when it equals `decoded`, so callers compare
    // unescaped names directly.
    return raw.find('#') != std::string_view::npos && DecodeName(raw) == decoded;
}

namespace {

// PDFDocEncoding where it differs from Latin-1.
constexpr char16_t kDocEncodingLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                         0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kDocEncodingHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};

}  // namespace

// Bytes in 0x18–0x1F and 0x80–0xA0 are looked up in the two tables, and every other byte is its
// own code point.
char16_t PdfDocCharacter(unsigned char byte) {
    if (byte >= 0x18 && byte <= 0x1F) return kDocEncodingLow[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0) return kDocEncodingHigh[byte - 0x80];
    return byte;
}

// The inverse of PdfDocCharacter. Code points that map to themselves are returned at once. Any
// other code point is searched for among the table bytes only, so 0x7F, or a code point in
// 0x18–0x1F or 0x80–0xA0 that no table entry yields, gets no byte. 0xFFFD is refused before the
// search.
std::optional<unsigned char> PdfDocByte(char16_t character) {
    if (character < 0x18 || (character >= 0x20 && character < 0x7F) ||
        (character >= 0xA1 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    if (character == 0xFFFD) return std::nullopt;
    for (unsigned byte = 0x18; byte <= 0xA0; ++byte)
        if ((byte <= 0x1F || byte >= 0x80) &&
            PdfDocCharacter(static_cast<unsigned char>(byte)) == character)
            return static_cast<unsigned char>(byte);
    return std::nullopt;
}

// `raw` is the string as written, delimiters included. A missing closing delimiter is tolerated,
// for a string the tokenizer cut short at the end of the text. Any other kind of value gives an
// empty result.
std::string DecodeStringBytes(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '(')
        return DecodeLiteral(raw.substr(1, raw.back() == ')' ? raw.size() - 2 : raw.size() - 1));
    if (raw.size() >= 1 && raw.front() == '<')
        return DecodeHex(raw.substr(1, raw.back() == '>' ? raw.size() - 2 : raw.size() - 1));
    return {};
}

// A CR is written as "\r" because DecodeLiteral reads an unescaped CR as a line feed. All other
// bytes, line feeds included, are written as they are, so decoding the result gives back `bytes`.
std::string EncodeLiteralString(std::string_view bytes) {
    std::string text = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            text.push_back('\\');
            text.push_back(c);
        } else if (c == '\r') {
            text += "\\r";
        } else {
            text.push_back(c);
        }
    }
    text.push_back(')');
    return text;
}

// ---- TPdfValue -------------------------------------------------------------

bool TPdfValue::IsName(std::string_view name) const {
    return Kind == TPdfKind::Name && NameEquals(Text, name);
}

// Only an Atom whose text TryTokenToInt accepts has a value, so "1.0", "true" or a number too
// large for 32 bits gives nullopt.
std::optional<std::int32_t> TPdfValue::Integer() const {
    std::int32_t value = 0;
    if (Kind == TPdfKind::Atom && TryTokenToInt(Text, value)) return value;
    return std::nullopt;
}

// A leading '+' is removed because std::from_chars does not accept it. The whole text must be
// consumed, so "1.5x" gives nullopt, while ".5" and "-3" parse.
std::optional<double> TPdfValue::Real() const {
    if (Kind != TPdfKind::Atom || Text.empty() || !IsNumberStart(Text[0])) return std::nullopt;
    std::string_view text = Text;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A linear search that returns the first match, so with duplicate keys the earlier one wins.
// Non-dictionaries give null.
const TPdfValue* TPdfValue::Find(std::string_view key) const {
    if (Kind != TPdfKind::Dictionary) return nullptr;
    for (const TPdfValue& item : Items)
        if (NameEquals(item.Key, key)) return &item;
    return nullptr;
}

TPdfValue* TPdfValue::Find(std::string_view key) {
    return const_cast<TPdfValue*>(static_cast<const TPdfValue*>(this)->Find(key));
}

// Removes every item with the key, including duplicates. The loop runs backwards so that erasing
// does not shift the indices still to be visited.
bool TPdfValue::Erase(std::string_view key) {
    bool erased = false;
    for (std::size_t i = Items.size(); i-- > 0;)
        if (NameEquals(Items[i].Key, key)) {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    return erased;
}

// Replacing an item keeps its Key as written, perhaps with '#' escapes, while the rest, Start, End
// and Lead included, comes from `value`. A missing key is appended with `key` as given.
void TPdfValue::Set(std::string_view key, TPdfValue value) {
    if (TPdfValue* existing = Find(key)) {
        std::string written = std::move(existing->Key);
        *existing = std::move(value);
        existing->Key = std::move(written);
        return;
    }
    value.Key = key;
    Items.push_back(std::move(value));
}

TPdfValue TPdfValue::MakeNull() {
    return TPdfValue{};
}

TPdfValue TPdfValue::MakeAtom(std::string text) {
    TPdfValue value;
    value.Kind = TPdfKind::Atom;
    value.Text = std::move(text);
    return value;
}

TPdfValue TPdfValue::MakeName(std::string text) {
    TPdfValue value = MakeAtom(std::move(text));
    value.Kind = TPdfKind::Name;
    return value;
}

TPdfValue TPdfValue::MakeString(std::string text) {
    TPdfValue value = MakeAtom(std::move(text));
    value.Kind = TPdfKind::String;
    return value;
}

// Only the object number is kept; the Text is empty and no generation is stored.
TPdfValue TPdfValue::MakeReference(std::int32_t number) {
    TPdfValue value;
    value.Kind = TPdfKind::Reference;
    value.Number = number;
    return value;
}

TPdfValue TPdfValue::MakeArray() {
    TPdfValue value;
    value.Kind = TPdfKind::Array;
    return value;
}

TPdfValue TPdfValue::MakeDictionary() {
    TPdfValue value;
    value.Kind = TPdfKind::Dictionary;
    return value;
}

TPdfParser::TPdfParser(std::string_view text, std::size_t position) : Tokens_(text, position) {}

// Returns the position just past the ')' that balances the opening one, or npos when the text ends
// first. A backslash skips the next byte, so "\)" closes nothing. For "a(b)c)" the depth goes
// 1→2→1→0, and the result is just past the last ')'.
std::size_t LiteralStringEnd(std::string_view text, std::size_t afterOpen) {
    int depth = 1;
    for (std::size_t at = afterOpen; at < text.size();) {
        const char c = text[at++];
        if (c == '\\') {
            ++at;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return at;
        }
    }
    return std::string_view::npos;
}

// ---- TPdfTokenizer ---------------------------------------------------------

namespace {

// Where the white space and comments from `at` end. The scans here run on
// locals: through the members, every step would reload the text's bounds.
std::size_t SpaceAndCommentsEnd(const char* data, std::size_t size, std::size_t at) {
    while (at < size) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (kPdfSpace[c]) {
            ++at;
        } else if (c == '%') {
            while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        } else {
            break;
        }
    }
    return at;
}

}  // namespace

// True while there is text left to read after the skipped white space and comments.
bool TPdfTokenizer::SkipSpaceAndComments() {
    Position_ = SpaceAndCommentsEnd(Text_.data(), Text_.size(), Position_);
    return Position_ < Text_.size();
}

// Reads the tokens that begin with a delimiter: a literal string, "<<" or a hex string up to the
// next '>', ">>", and single-byte tokens for a lone '>', ')', '{' or '}'. An unterminated string
// sets Truncated_ and runs to the end of the text. The returned text is a view into the source.
TPdfToken TPdfTokenizer::NextOther(std::string_view& text) {
    const char* const data = Text_.data();
    const std::size_t size = Text_.size();
    const std::size_t start = SpaceAndCommentsEnd(data, size, Position_);
    if (start == size) {
        Position_ = size;
        text = Text_.substr(size);
        return TPdfToken::End;
    }
    std::size_t at = start + 1;
    TPdfToken token = TPdfToken::Other;
    switch (data[start]) {
        case '(':
            at = LiteralStringEnd(Text_, at);
            if (at == std::string_view::npos) {
                Truncated_ = true;
                at = size;
            }
            token = TPdfToken::String;
            break;
        case '<':
            if (at < size && data[at] == '<') {
                ++at;
                token = TPdfToken::OpenDict;
            } else {
                at = Text_.find('>', at);
                if (at == std::string_view::npos) {
                    Truncated_ = true;
                    at = size;
                } else {
                    ++at;
                }
                token = TPdfToken::String;
            }
            break;
        case '>':
            if (at < size && data[at] == '>') {
                ++at;
                token = TPdfToken::CloseDict;
            }
            break;
        case ')':
        case '{':
        case '}':
            break;
        default:
            // A word, a name or a bracket after a comment: Next reads it now
            // that nothing stands before it.
            Position_ = start;
            return Next(text);
    }
    Position_ = at;
    text = std::string_view(data + start, at - start);
    return token;
}

// Called after an opening bracket has been read, so the depth starts at 1. '[' and '<<' count
// alike, so a mismatched "[ ... >>" also closes. The end of the text sets Truncated_.
void TPdfTokenizer::SkipNested() {
    int depth = 1;
    while (depth > 0) {
        std::string_view text;
        switch (Next(text)) {
            case TPdfToken::OpenArray:
            case TPdfToken::OpenDict:
                ++depth;
                break;
            case TPdfToken::CloseArray:
            case TPdfToken::CloseDict:
                --depth;
                break;
            case TPdfToken::End:
                Truncated_ = true;
                return;
            default:
                break;
        }
    }
}

// ---- TPdfParser ------------------------------------------------------------

TPdfParser::TStep TPdfParser::Next(TPdfValue& value) {
    // The value is reset, so a "null" word, which ReadValue leaves untouched, comes out as a
    // default value.
    value = TPdfValue{};
    std::string_view text;
    const TToken token = ReadToken(text);
    if (token == TToken::End) return TStep::End;
    // The token's start is the position after it less its length; this becomes the value's Start
    // offset.
    return ReadValue(value, token, text, Position() - text.size(), 0);
}

// Read ahead on a copy of the tokenizer, which takes the place of the
// parser's only when the header is there.
bool TPdfParser::SkipObjectHeader() {
    TPdfTokenizer ahead = Tokens_;
    std::string_view number, generation, keyword;
    if (ahead.Next(number) == TToken::Word && IsDigits(number) &&
        ahead.Next(generation) == TToken::Word && IsDigits(generation) &&
        ahead.Next(keyword) == TToken::Word && keyword == "obj") {
        // On a generation too large for the type, std::from_chars reports out of range and leaves
        // HeaderGeneration_ as it was.
        std::from_chars(generation.data(), generation.data() + generation.size(),
                        HeaderGeneration_);
        Tokens_ = ahead;
        return true;
    }
    return false;
}

// Returns Keyword for a token that is not a value, such as "endobj", "R", ')' or ">>". The caller
// decides whether that ends its container. Start and End are stored as 32-bit offsets into the
// text.
TPdfParser::TStep TPdfParser::ReadValue(TPdfValue& value, TToken token, std::string_view text,
                                        std::size_t start, int depth) {
    value.Start = static_cast<std::uint32_t>(start);
    TStep step = TStep::Value;
    switch (token) {
        case TToken::Name:
            value.Kind = TPdfKind::Name;
            value.Text = text;
            break;
        case TToken::String:
            value.Kind = TPdfKind::String;
            value.Text = text;
            break;
        case TToken::OpenArray:
        case TToken::OpenDict:
            // Past the depth limit the nested content is skipped, so the position still moves past
            // it. The value keeps its default kind, and TooDeep_ records the loss.
            if (depth >= ReadLimits().MaxDepth) {
                TooDeep_ = true;
                SkipNested();
            } else if (token == TToken::OpenArray) {
                ReadArray(value, depth + 1);
            } else {
                ReadDictionary(value, depth + 1);
            }
            break;
        case TToken::Word:
            if (text == "null") break;
            value.Kind = TPdfKind::Atom;
            value.Text = text;
            // The reference check comes before the number check, so "3 0 R" becomes one Reference
            // and not two Atoms followed by a keyword.
            if (IsReferenceNumberToken(text) && ReadReferenceTail(text, value)) break;
            // Numbers and "true"/"false" stay Atoms with their text; any other word, "R" alone
            // included, is reported as a Keyword.
            if (IsNumberStart(text[0]) || text == "true" || text == "false") break;
            step = TStep::Keyword;
            break;
        default:
            value.Kind = TPdfKind::Atom;
            value.Text = text;
            step = TStep::Keyword;
    }
    value.End = static_cast<std::uint32_t>(Position());
    return step;
}

void TPdfParser::SkipNested() {
    Tokens_.SkipNested();
}

// After an object number: " g R" makes a reference; anything else leaves
// the position after the number. The tokens are read ahead on a copy of the
// tokenizer, and only when the bytes may hold a reference's tail at all.
bool TPdfParser::ReadReferenceTail(std::string_view number, TPdfValue& value) {
    // A quick look at the bytes before copying the tokenizer: most numbers in arrays and lengths
    // are ruled out here without tokenizing.
    if (!MayHoldReferenceTail(Tokens_.Text(), Tokens_.Position())) return false;
    TPdfTokenizer ahead = Tokens_;
    std::string_view generation, keyword;
    std::int32_t n = -1;
    // The number is parsed only after the generation and "R" match. A number that
    // IsReferenceNumberToken accepts but that does not fit in 32 bits leaves the value an Atom.
    if (ahead.Next(generation) != TToken::Word || !IsReferenceGenerationToken(generation) ||
        ahead.Next(keyword) != TToken::Word || keyword != "R" || !TryTokenToInt(number, n))
        return false;
    Tokens_ = ahead;
    value.Kind = TPdfKind::Reference;
    value.Number = n;
    value.Text.clear();
    return true;
}

bool TPdfParser::Wanted(std::string_view key) const {
    // An empty wanted list means every key is kept.
    if (Wanted_.empty()) return true;
    return std::any_of(Wanted_.begin(), Wanted_.end(),
                       [key](std::string_view wanted) { return NameEquals(key, wanted); });
}

// Items are read in place, at the end of the list, and dropped again when
// the text shows no item there.
void TPdfParser::ReadArray(TPdfValue& value, int depth) {
    value.Kind = TPdfKind::Array;
    value.Items.reserve(4);
    for (;;) {
        std::string_view text;
        const std::size_t before = Position();
        const TToken token = ReadToken(text);
        if (token == TToken::CloseArray) return;
        if (token == TToken::End) {
            Truncated_ = true;
            return;
        }
        TPdfValue& item = value.Items.emplace_back();
        const TStep step = ReadValue(item, token, text, Position() - text.size(), depth);
        // "endobj", "obj" or a stray ">>" ends the array early. The item is dropped and the
        // position rewound, so the enclosing reader sees that token: "[1 2 >>" gives [1 2] and
        // leaves ">>" for the dictionary. Other stray words stay in the array as Atoms.
        if (step == TStep::Keyword && (EndsObject(item.Text) || token == TToken::CloseDict)) {
            value.Items.pop_back();
            SetPosition(before);
            return;
        }
    }
}

void TPdfParser::ReadDictionary(TPdfValue& value, int depth) {
    value.Kind = TPdfKind::Dictionary;
    // Most dictionaries hold a few keys: one allocation instead of three.
    value.Items.reserve(6);
    for (;;) {
        std::string_view key;
        const std::size_t before = Position();
        const TToken token = ReadToken(key);
        if (token == TToken::CloseDict) return;
        if (token == TToken::End) {
            Truncated_ = true;
            return;
        }
        if (token == TToken::Word) {
            // Not a key: a stray word (or what follows a skipped number) is
            // passed over, and a keyword that ends the object ends the
            // dictionary.
            if (EndsObject(key)) {
                SetPosition(before);
                return;
            }
            continue;
        }
        if (token != TToken::Name) {
            // Not a key: pass over the value it opens, and stop at a keyword
            // that ends the object.
            TPdfValue stray;
            const TStep step = ReadValue(stray, token, key, Position() - key.size(), depth);
            // A stray ']' inside a dictionary ends it as well, and is left for an enclosing array
            // to close.
            if (step == TStep::Keyword && (EndsObject(stray.Text) || token == TToken::CloseArray)) {
                SetPosition(before);
                return;
            }
            continue;
        }
        const auto keyEnd = static_cast<std::uint32_t>(Position());
        std::string_view text;
        const std::size_t valueStart = Position();
        const TToken valueToken = ReadToken(text);
        if (valueToken == TToken::CloseDict) return;  // a key without a value
        if (valueToken == TToken::End) {
            Truncated_ = true;
            return;
        }
        if (depth == 1 && !Wanted(key)) {
            // Stepped over without being built; a reference's "g R" after
            // its number is passed over as stray words.
            if (valueToken == TToken::OpenArray || valueToken == TToken::OpenDict) {
                // Skipping an unwanted array or dictionary still moves past its whole content, so
                // the next key is read from the right place.
                SkipNested();
            } else if ((valueToken == TToken::Word && EndsObject(text)) ||
                       valueToken == TToken::CloseArray) {
                SetPosition(valueStart);
                return;
            }
            continue;
        }
        TPdfValue& item = value.Items.emplace_back();
        const TStep step = ReadValue(item, valueToken, text, Position() - text.size(), depth);
        // As in ReadArray, a keyword that ends the object, or a ']', drops the half-read item. The
        // position goes back to before the value, so the key read just before it is lost too.
        if (step == TStep::Keyword && (EndsObject(item.Text) || valueToken == TToken::CloseArray)) {
            value.Items.pop_back();
            SetPosition(valueStart);
            return;
        }
        // Lead is the offset just past the key, marking where the text between the key and its
        // value begins. Key stays as written, with its escapes, and a duplicate key is kept as a
        // second item.
        item.Lead = keyEnd;
        item.Key = key;
    }
}

// Upper-case digits, two per byte; an empty input gives "<>". DecodeHex reads the result back to
// the same bytes.
std::string EncodeHexString(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2 + 2);
    out.push_back('<');
    for (const char byte : bytes) {
        out.push_back(kDigits[static_cast<unsigned char>(byte) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(byte) & 0xF]);
    }
    out.push_back('>');
    return out;
}
