#include "analysis/PDFModel.h"

#include <array>
#include <charconv>

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsNumberStart(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Keywords that end an object's value: a container cut short by one of
// them ends there, and the keyword is left for the caller.
bool EndsObject(std::string_view word) {
    return word == "endobj" || word == "stream" || word == "endstream" || word == "obj";
}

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
            case '\r':
                if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0;
                         k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                         ++k)
                        value = value * 8 + (body[++i] - '0');
                    bytes.push_back(static_cast<char>(value & 0xFF));
                } else {
                    bytes.push_back(e);
                }
        }
    }
    return bytes;
}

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
    return raw.find('#') != std::string_view::npos && DecodeName(raw) == decoded;
}

std::string DecodeStringBytes(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '(')
        return DecodeLiteral(raw.substr(1, raw.back() == ')' ? raw.size() - 2 : raw.size() - 1));
    if (raw.size() >= 1 && raw.front() == '<')
        return DecodeHex(raw.substr(1, raw.back() == '>' ? raw.size() - 2 : raw.size() - 1));
    return {};
}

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

std::optional<std::int32_t> TPdfValue::Integer() const {
    std::int32_t value = 0;
    if (Kind == TPdfKind::Atom && TryTokenToInt(Text, value)) return value;
    return std::nullopt;
}

std::optional<double> TPdfValue::Real() const {
    if (Kind != TPdfKind::Atom || Text.empty() || !IsNumberStart(Text[0])) return std::nullopt;
    std::string_view text = Text;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

const TPdfValue* TPdfValue::Find(std::string_view key) const {
    if (Kind != TPdfKind::Dictionary) return nullptr;
    for (std::size_t i = 0; i < Keys.size(); ++i)
        if (NameEquals(Keys[i], key)) return &Items[i];
    return nullptr;
}

TPdfValue* TPdfValue::Find(std::string_view key) {
    return const_cast<TPdfValue*>(static_cast<const TPdfValue*>(this)->Find(key));
}

bool TPdfValue::Erase(std::string_view key) {
    bool erased = false;
    for (std::size_t i = Keys.size(); i-- > 0;)
        if (NameEquals(Keys[i], key)) {
            Keys.erase(Keys.begin() + static_cast<std::ptrdiff_t>(i));
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    return erased;
}

void TPdfValue::Set(std::string_view key, TPdfValue value) {
    if (TPdfValue* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    Keys.emplace_back(key);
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

TPdfParser::TPdfParser(std::string_view text, std::size_t position)
    : Text_(text), Position_(position) {}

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

// The scans below run on locals: through the members, every step would
// reload the text's bounds.
bool TPdfTokenizer::SkipSpaceAndComments() {
    const std::size_t size = Text_.size();
    const char* const data = Text_.data();
    std::size_t at = Position_;
    while (at < size) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (kPdfSpace[c]) {
            ++at;
        } else if (c == '%') {
            while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        } else {
            Position_ = at;
            return true;
        }
    }
    Position_ = at;
    return false;
}

TPdfToken TPdfTokenizer::Next(std::string_view& text) {
    if (!SkipSpaceAndComments()) {
        text = Text_.substr(Text_.size());
        return TPdfToken::End;
    }
    const std::size_t start = Position_;
    const char c = Text_[Position_++];
    TPdfToken token = TPdfToken::Other;
    auto peekIs = [this](char expected) {
        return Position_ < Text_.size() && Text_[Position_] == expected;
    };
    auto toBreak = [this] {
        const std::size_t size = Text_.size();
        const char* const data = Text_.data();
        std::size_t at = Position_;
        while (at < size && !kPdfBreak[static_cast<unsigned char>(data[at])]) ++at;
        Position_ = at;
    };
    switch (c) {
        case '/':
            toBreak();
            token = TPdfToken::Name;
            break;
        case '(': {
            const std::size_t end = LiteralStringEnd(Text_, Position_);
            if (end == std::string_view::npos) Truncated_ = true;
            Position_ = end == std::string_view::npos ? Text_.size() : end;
            token = TPdfToken::String;
            break;
        }
        case '<':
            if (peekIs('<')) {
                ++Position_;
                token = TPdfToken::OpenDict;
            } else {
                const std::size_t close = Text_.find('>', Position_);
                if (close == std::string_view::npos) Truncated_ = true;
                Position_ = close == std::string_view::npos ? Text_.size() : close + 1;
                token = TPdfToken::String;
            }
            break;
        case '>':
            if (peekIs('>')) {
                ++Position_;
                token = TPdfToken::CloseDict;
            }
            break;
        case '[':
            token = TPdfToken::OpenArray;
            break;
        case ']':
            token = TPdfToken::CloseArray;
            break;
        case ')':
        case '{':
        case '}':
            break;
        default:
            toBreak();
            token = TPdfToken::Word;
    }
    text = Text_.substr(start, Position_ - start);
    return token;
}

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

TPdfParser::TToken TPdfParser::ReadToken(std::string_view& text) {
    for (const TReadToken& recent : Recent_) {
        if (recent.Start != Position_) continue;
        text = recent.Text;
        Position_ = recent.End;
        if (recent.Truncated) Truncated_ = true;
        return recent.Token;
    }
    TPdfTokenizer tokens(Text_, Position_);
    const TToken token = tokens.Next(text);
    Newest_ ^= 1;
    Recent_[Newest_] = TReadToken{Position_, tokens.Position(), token, text, tokens.Truncated()};
    Position_ = tokens.Position();
    if (tokens.Truncated()) Truncated_ = true;
    return token;
}

TPdfParser::TStep TPdfParser::Next(TPdfValue& value) {
    value = TPdfValue{};
    std::string_view text;
    const TToken token = ReadToken(text);
    if (token == TToken::End) return TStep::End;
    return ReadValue(value, token, text, Position_ - text.size(), 0);
}

bool TPdfParser::SkipObjectHeader() {
    const std::size_t start = Position_;
    std::string_view number, generation, keyword;
    if (ReadToken(number) == TToken::Word && IsDigits(number) &&
        ReadToken(generation) == TToken::Word && IsDigits(generation) &&
        ReadToken(keyword) == TToken::Word && keyword == "obj") {
        std::from_chars(generation.data(), generation.data() + generation.size(),
                        HeaderGeneration_);
        return true;
    }
    Position_ = start;
    return false;
}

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
            if (IsReferenceNumberToken(text) && ReadReferenceTail(text, value)) break;
            if (IsNumberStart(text[0]) || text == "true" || text == "false") break;
            step = TStep::Keyword;
            break;
        default:
            value.Kind = TPdfKind::Atom;
            value.Text = text;
            step = TStep::Keyword;
    }
    value.End = static_cast<std::uint32_t>(Position_);
    return step;
}

void TPdfParser::SkipNested() {
    TPdfTokenizer tokens(Text_, Position_);
    tokens.SkipNested();
    Position_ = tokens.Position();
    if (tokens.Truncated()) Truncated_ = true;
}

// After an object number: " g R" makes a reference; anything else leaves
// the position after the number.
bool TPdfParser::ReadReferenceTail(std::string_view number, TPdfValue& value) {
    const std::size_t after = Position_;
    std::string_view generation, keyword;
    if (ReadToken(generation) == TToken::Word && IsReferenceGenerationToken(generation) &&
        ReadToken(keyword) == TToken::Word && keyword == "R") {
        std::int32_t n = -1;
        if (TryTokenToInt(number, n)) {
            value.Kind = TPdfKind::Reference;
            value.Number = n;
            value.Text.clear();
            return true;
        }
    }
    Position_ = after;
    return false;
}

bool TPdfParser::Wanted(std::string_view key) const {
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
        const std::size_t before = Position_;
        const TToken token = ReadToken(text);
        if (token == TToken::CloseArray) return;
        if (token == TToken::End) {
            Truncated_ = true;
            return;
        }
        TPdfValue& item = value.Items.emplace_back();
        const TStep step = ReadValue(item, token, text, Position_ - text.size(), depth);
        if (step == TStep::Keyword && (EndsObject(item.Text) || token == TToken::CloseDict)) {
            value.Items.pop_back();
            Position_ = before;
            return;
        }
    }
}

void TPdfParser::ReadDictionary(TPdfValue& value, int depth) {
    value.Kind = TPdfKind::Dictionary;
    // Most dictionaries hold a few keys: one allocation each instead of three.
    value.Keys.reserve(6);
    value.Items.reserve(6);
    for (;;) {
        std::string_view key;
        const std::size_t before = Position_;
        const TToken token = ReadToken(key);
        if (token == TToken::CloseDict) return;
        if (token == TToken::End) {
            Truncated_ = true;
            return;
        }
        if (token != TToken::Name) {
            // Not a key: pass over the value it opens, and stop at a keyword
            // that ends the object.
            TPdfValue stray;
            const TStep step = ReadValue(stray, token, key, Position_ - key.size(), depth);
            if (step == TStep::Keyword && (EndsObject(stray.Text) || token == TToken::CloseArray)) {
                Position_ = before;
                return;
            }
            continue;
        }
        const auto keyEnd = static_cast<std::uint32_t>(Position_);
        std::string_view text;
        const std::size_t valueStart = Position_;
        const TToken valueToken = ReadToken(text);
        if (valueToken == TToken::CloseDict) return;  // a key without a value
        if (valueToken == TToken::End) {
            Truncated_ = true;
            return;
        }
        if (depth == 1 && !Wanted(key)) {
            if (valueToken == TToken::OpenArray || valueToken == TToken::OpenDict) {
                SkipNested();
                continue;
            }
            TPdfValue skipped;
            const TStep step = ReadValue(skipped, valueToken, text, Position_ - text.size(), depth);
            if (step == TStep::Keyword &&
                (EndsObject(skipped.Text) || valueToken == TToken::CloseArray)) {
                Position_ = valueStart;
                return;
            }
            continue;
        }
        TPdfValue& item = value.Items.emplace_back();
        const TStep step = ReadValue(item, valueToken, text, Position_ - text.size(), depth);
        if (step == TStep::Keyword && (EndsObject(item.Text) || valueToken == TToken::CloseArray)) {
            value.Items.pop_back();
            Position_ = valueStart;
            return;
        }
        item.Lead = keyEnd;
        value.Keys.emplace_back(key);
    }
}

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
