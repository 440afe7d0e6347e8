#pragma once
// Parsed PDF values, for the code that must know an object's structure:
// a dictionary's own top-level keys in source order, array items and
// references. Numbers, names, strings and keywords keep their source bytes,
// and every parsed value remembers where it stood in the parsed text, so
// that a value left unchanged can still be copied byte for byte.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/PdfBytes.h"

enum class TPdfKind : std::uint8_t { Null, Atom, Name, String, Array, Dictionary, Reference };

struct TPdfValue {
    // Atom (a number, true, false), Name ("/Key" as written) and String
    // ("(...)" or "<...>" as written): the source bytes.
    std::string Text;
    // An item of a dictionary: its key as written ("/Key"); empty for
    // anything else. A dictionary's keys stand in its items so that reading
    // one costs a single list.
    std::string Key;
    // Array and Dictionary: the items.
    std::vector<TPdfValue> Items;
    // Reference: the object number.
    std::int32_t Number = -1;
    // Where the value stood in the parsed text: [Start, End). For a
    // dictionary item, Lead is where its key ended. All 0 for a value made
    // in code.
    std::uint32_t Lead = 0;
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
    TPdfKind Kind = TPdfKind::Null;

    bool Is(TPdfKind kind) const { return Kind == kind; }
    bool IsDictionary() const { return Kind == TPdfKind::Dictionary; }
    bool IsArray() const { return Kind == TPdfKind::Array; }
    bool IsReference() const { return Kind == TPdfKind::Reference; }
    // True for a name that reads `name` ("/Page") once #xx escapes are decoded.
    bool IsName(std::string_view name) const;
    // The integer an atom spells; none for anything else.
    std::optional<std::int32_t> Integer() const;
    // The number an atom spells (integer or real); none for anything else.
    std::optional<double> Real() const;

    // Dictionary lookups by decoded key ("/Contents"); none when absent.
    const TPdfValue* Find(std::string_view key) const;
    TPdfValue* Find(std::string_view key);
    // Removes every entry of that key; true when there was one.
    bool Erase(std::string_view key);
    // Replaces the first entry of that key, or appends one.
    void Set(std::string_view key, TPdfValue value);

    static TPdfValue MakeNull();
    static TPdfValue MakeAtom(std::string text);
    static TPdfValue MakeName(std::string text);
    static TPdfValue MakeString(std::string text);
    static TPdfValue MakeReference(std::int32_t number);
    static TPdfValue MakeArray();
    static TPdfValue MakeDictionary();
};

// A name as read ("/A#20B" gives "/A B").
std::string DecodeName(std::string_view raw);
// True when the name written `raw` reads `decoded`. Inline: it runs for
// every key a lookup passes.
bool NameEqualsEscaped(std::string_view raw, std::string_view decoded);
inline bool NameEquals(std::string_view raw, std::string_view decoded) {
    if (raw.size() <= decoded.size()) return raw == decoded;
    // Each #xx escape writes one byte as three.
    if ((raw.size() - decoded.size()) % 2 != 0) return false;
    return NameEqualsEscaped(raw, decoded);
}
// The bytes a string value holds, from its text as written ("(a\)b)" or
// "<6162>").
std::string DecodeStringBytes(std::string_view raw);
// The character a PDFDocEncoding byte stands for: Latin-1, except for
// 0x18-0x1F and 0x80-0xA0; U+FFFD for 0x9F, which stands for none.
char16_t PdfDocCharacter(unsigned char byte);
// The PDFDocEncoding byte of a character; none when it has none.
std::optional<unsigned char> PdfDocByte(char16_t character);
// A literal string ("(...)") holding `bytes`, escaped where needed.
std::string EncodeLiteralString(std::string_view bytes);
// A hexadecimal string ("<...>") holding `bytes`.
std::string EncodeHexString(std::string_view bytes);

// Where the literal string whose "(" ends just before `afterOpen` ends: the
// position after its balancing ")", or npos when the text ends first. A
// backslash escapes the byte after it.
std::size_t LiteralStringEnd(std::string_view text, std::size_t afterOpen);

// The kinds of token of PDF syntax.
enum class TPdfToken : std::uint8_t {
    End,         // only white space and comments were left
    Word,        // a number, a keyword or an operator
    Name,        // "/Key" as written
    String,      // "(...)" or "<...>" as written
    OpenArray,   // [
    CloseArray,  // ]
    OpenDict,    // <<
    CloseDict,   // >>
    Other        // a stray delimiter: ) { } or a lone >
};

// The one tokenizer of PDF text: the object parser and the content-stream
// scanner read their tokens through it. White space and comments are
// skipped; a literal string is balanced, escapes included.
class TPdfTokenizer {
  public:
    explicit TPdfTokenizer(std::string_view text, std::size_t position = 0)
        : Text_(text), Position_(position) {}

    // The next token; `text` is the token as written. Words, names and
    // brackets after plain white space, most tokens, are read inline.
    TPdfToken Next(std::string_view& text) {
        const char* const data = Text_.data();
        const std::size_t size = Text_.size();
        const std::size_t start = SpaceEnd(data, size, Position_);
        if (start == size) return NextOther(text);
        TPdfToken token = TPdfToken::Word;
        std::size_t at = start + 1;
        switch (data[start]) {
            case '/':
                token = TPdfToken::Name;
                at = BreakAt(data, size, at);
                break;
            case '[':
                token = TPdfToken::OpenArray;
                break;
            case ']':
                token = TPdfToken::CloseArray;
                break;
            default:
                if (kPdfBreak[static_cast<unsigned char>(data[start])]) {
                    Position_ = start;
                    return NextOther(text);
                }
                at = BreakAt(data, size, at);
        }
        text = std::string_view(data + start, at - start);
        Position_ = at;
        return token;
    }
    // Passes over the rest of an array or dictionary whose opening was just
    // read, counting brackets instead of recursing.
    void SkipNested();
    // Steps over white space and comments; false at the end of the text.
    bool SkipSpaceAndComments();

    std::string_view Text() const { return Text_; }
    std::size_t Position() const { return Position_; }
    void SetPosition(std::size_t position) { Position_ = position; }
    // True once a string or a container ran to the end of the text.
    bool Truncated() const { return Truncated_; }

  private:
    // Next for the rest: comments, delimiters, strings and the end.
    TPdfToken NextOther(std::string_view& text);
    static std::size_t SpaceEnd(const char* data, std::size_t size, std::size_t at) {
        while (at < size && kPdfSpace[static_cast<unsigned char>(data[at])]) ++at;
        return at;
    }
    static std::size_t BreakAt(const char* data, std::size_t size, std::size_t at) {
        while (at < size && !kPdfBreak[static_cast<unsigned char>(data[at])]) ++at;
        return at;
    }

    std::string_view Text_;
    std::size_t Position_;
    bool Truncated_ = false;
};

// Reads values from a text that holds PDF syntax.
class TPdfParser {
  public:
    explicit TPdfParser(std::string_view text, std::size_t position = 0);

    enum class TStep {
        Value,    // a value was read
        Keyword,  // a bare word that is no value ("obj", "endobj", "stream", ...)
        End       // only white space and comments were left
    };
    // Reads the next value into `value`; for a keyword, `value` is an Atom
    // holding its text. A value cut off by the end of the text is given as
    // far as it was read, and Truncated() is then true.
    TStep Next(TPdfValue& value);
    // Only these keys of a dictionary read by Next are given values; the
    // values of its other keys are stepped over, for a reader that wants a
    // few keys of many objects. Empty: every key.
    void ReadOnlyKeys(std::span<const std::string_view> keys) { Wanted_ = keys; }
    // Reads "n g obj" when it stands at the position; true when it did.
    bool SkipObjectHeader();
    // The generation of the header SkipObjectHeader read; 0 before one.
    std::int32_t HeaderGeneration() const { return HeaderGeneration_; }

    std::size_t Position() const { return Tokens_.Position(); }
    void SetPosition(std::size_t position) { Tokens_.SetPosition(position); }
    bool Truncated() const { return Truncated_ || Tokens_.Truncated(); }
    // True when nesting was too deep to follow.
    bool TooDeep() const { return TooDeep_; }

  private:
    using TToken = TPdfToken;
    TToken ReadToken(std::string_view& text) { return Tokens_.Next(text); }
    TStep ReadValue(TPdfValue& value, TToken token, std::string_view text, std::size_t start,
                    int depth);
    void SkipNested();
    void ReadArray(TPdfValue& value, int depth);
    void ReadDictionary(TPdfValue& value, int depth);
    bool ReadReferenceTail(std::string_view number, TPdfValue& value);
    bool Wanted(std::string_view key) const;

    // Its position is the parser's: just after the last token read.
    TPdfTokenizer Tokens_;
    // A container ran to the end of the text.
    bool Truncated_ = false;
    bool TooDeep_ = false;
    std::int32_t HeaderGeneration_ = 0;
    std::span<const std::string_view> Wanted_;
};
