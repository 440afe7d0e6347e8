/*
 * Copies PDF object text and stream data from a source stream into an output stream, rewriting
 * chosen byte ranges on the way. A splice marks one range in source offsets: a reference to
 * renumber through the outputNumber callback, a string to rewrite or encrypt, a comment to drop,
 * or a /Length value to replace. CommentSplices, SplicesOf and AddSplice build lists ordered by
 * Start without overlaps, and Spliced walks a text and hands each range to Apply. Values built in
 * memory are written by AppendValue instead. Protect sets the security handler and the decrypt
 * choice, which decide whether string and stream bytes are decrypted, re-encrypted for the current
 * output object, or copied unchanged.
 */
#include "writer/Emitter.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/Streams.h"

namespace {

// Stretches at least this long (stream data) are copied from file to file
// in the kernel; shorter ones go through a small buffer.
constexpr std::int64_t kBlockCopyThreshold = 64 * 1024;

// Regular means the kPdfBreak table does not mark the byte; two regular bytes side by side would
// read as one token.
bool IsRegularByte(char byte) {
    return !kPdfBreak[static_cast<unsigned char>(byte)];
}

// Walks the value tree in item order. A reference is taken whole when asked for and is otherwise
// passed over, never searched inside; a string is taken only when `strings` is set.
void AddValueSplices(const TPdfValue& value, std::vector<TSplice>& splices, bool references,
                     bool strings) {
    if (value.IsReference()) {
        if (references)
            splices.push_back(
                TSplice{value.Start, value.End, TSplice::TKind::Reference, value.Number});
        return;
    }
    if (value.Is(TPdfKind::String) && strings) {
        splices.push_back(TSplice{value.Start, value.End, TSplice::TKind::String, 0});
        return;
    }
    for (const TPdfValue& item : value.Items) AddValueSplices(item, splices, references, strings);
}

// A string as written when it is complete, else its bytes written afresh:
// a string cut short would take in what follows it.
std::string WholeString(const std::string& text) {
    // The text must parse as exactly one complete value that uses every byte; otherwise its
    // decoded bytes are written again as a literal string.
    TPdfParser parser(text);
    TPdfValue value;
    if (parser.Next(value) == TPdfParser::TStep::Value && !parser.Truncated() &&
        parser.Position() == text.size())
        return text;
    return EncodeLiteralString(DecodeStringBytes(text));
}

}  // namespace

// A comment goes with the white space before it and its line end; a space
// takes its place where the tokens on both sides would otherwise join.
std::vector<TSplice> CommentSplices(std::string_view text, std::size_t from, std::size_t to) {
    std::vector<TSplice> splices;
    text = text.substr(0, to);
    // No '%' at or after `from` means no comment, so the tokenizer is never started.
    if (text.find('%', from) == std::string_view::npos) return splices;
    TPdfTokenizer tokens(text, from);
    std::size_t mark = from;  // the end of the last token
    bool lastRegular = false;
    for (;;) {
        // The gap up to the next token holds only white space and comments;
        // what is dropped runs through the line end of its last comment.
        tokens.SetPosition(mark);
        tokens.SkipSpaceAndComments();
        const std::size_t at = tokens.Position();
        std::size_t dropEnd = 0;
        // Only the last '%' of the gap is looked for, because the dropped range runs from the end
        // of the previous token through that comment's line end. This covers any earlier comments
        // and the spaces between them.
        if (const std::size_t comment = text.substr(mark, at - mark).rfind('%');
            comment != std::string_view::npos) {
            const std::size_t lineEnd = text.find_first_of("\r\n", mark + comment);
            dropEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        }
        if (dropEnd > 0) {
            // Value 1 asks Apply for one space. For example, a word, a comment, then another word
            // whose bytes are all regular would become one word if the gap were simply removed.
            const bool space = lastRegular && dropEnd < text.size() && IsRegularByte(text[dropEnd]);
            splices.push_back(TSplice{static_cast<std::uint32_t>(mark),
                                      static_cast<std::uint32_t>(dropEnd), TSplice::TKind::Comment,
                                      space ? 1 : 0});
        }
        std::string_view token;
        const TPdfToken kind = tokens.Next(token);
        if (kind == TPdfToken::End) return splices;
        // The next gap starts right after this token, so string and array contents are read as
        // tokens and never as comments.
        mark = tokens.Position();
        lastRegular =
            (kind == TPdfToken::Word || kind == TPdfToken::Name) && IsRegularByte(token.back());
    }
}

void AddSplice(std::vector<TSplice>& splices, const TSplice& splice) {
    // Expects `splices` ordered by Start. Any known splice that overlaps the new one is removed,
    // and the new one is inserted after any splice with an equal Start, so the order holds.
    std::erase_if(splices, [&](const TSplice& known) {
        return known.Start < splice.End && splice.Start < known.End;
    });
    const auto place =
        std::upper_bound(splices.begin(), splices.end(), splice,
                         [](const TSplice& a, const TSplice& b) { return a.Start < b.Start; });
    splices.insert(place, splice);
}

std::vector<TSplice> SplicesOf(const TPdfValue& value, std::string_view text, std::size_t from,
                               std::size_t to, bool strings) {
    std::vector<TSplice> references;
    AddValueSplices(value, references, true, strings);
    const std::vector<TSplice> comments = CommentSplices(text, from, to);
    // Both lists are taken as ordered by Start. std::merge puts a reference before a comment that
    // starts at the same offset.
    if (comments.empty()) return references;
    // A comment inside a reference goes with the reference.
    std::vector<TSplice> merged;
    merged.reserve(references.size() + comments.size());
    std::merge(references.begin(), references.end(), comments.begin(), comments.end(),
               std::back_inserter(merged),
               [](const TSplice& a, const TSplice& b) { return a.Start < b.Start; });
    std::vector<TSplice> splices;
    for (const TSplice& splice : merged) {
        // A splice starting inside the last kept one is dropped. For example, in "5 %x\n0 R" the
        // reference covers the comment, so the whole range becomes one renumbered reference.
        if (!splices.empty() && splice.Start < splices.back().End) continue;
        splices.push_back(splice);
    }
    return splices;
}

std::string ReadAt(TStream& stream, std::int64_t from, std::int64_t count) {
    std::string text;
    ReadAt(stream, from, count, text);
    return text;
}

std::string_view ReadAt(TStream& stream, std::int64_t from, std::int64_t count,
                        std::string& buffer) {
    // The count is clamped to what the stream holds after `from`; a `from` at or past the end
    // reads nothing.
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(stream.Size() - from, 0));
    buffer.resize(static_cast<std::size_t>(count));
    const TPositionGuard guard(stream);
    stream.SetPosition(from);
    stream.ReadBuffer(buffer.data(), buffer.size());
    return buffer;
}

TEmitter::TEmitter(TStream& output, std::function<std::int32_t(std::int32_t)> outputNumber)
    : Output_(output), OutputNumber_(std::move(outputNumber)) {}

// Splice offsets are absolute, and `base` is the offset of text[0]. With base 100, a splice
// 104..109 writes text[0..4), then the replacement for text[4..9), and copying resumes at 9.
void TEmitter::Spliced(std::string_view text, std::span<const TSplice> splices, std::int64_t base) {
    std::size_t at = 0;
    for (const TSplice& splice : splices) {
        const std::int64_t start = splice.Start - base;
        const std::int64_t end = splice.End - base;
        // A splice that starts before the bytes already written, or ends past the text, is skipped
        // and its bytes go out unchanged.
        if (start < static_cast<std::int64_t>(at) || end > static_cast<std::int64_t>(text.size()))
            continue;
        Output_.WriteText(text.substr(at, static_cast<std::size_t>(start) - at));
        Apply(splice,
              text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        at = static_cast<std::size_t>(end);
    }
    Output_.WriteText(text.substr(at));
}

void TEmitter::Apply(const TSplice& splice, std::string_view replaced) {
    switch (splice.Kind) {
        case TSplice::TKind::String:
            return Output_.WriteText(SealedString(replaced));
        case TSplice::TKind::Reference:
            // For references the splice's Value holds the source object number.
            return Reference(static_cast<std::int32_t>(splice.Value));
        case TSplice::TKind::Comment:
            if (splice.Value != 0) Output_.WriteText(" ");
            return;
        case TSplice::TKind::LengthValue:
            Output_.WriteText(" ");
            return Number(splice.Value);
        case TSplice::TKind::LengthEntry:
            Output_.WriteText("/Length ");
            return Number(splice.Value);
    }
}

void TEmitter::Reference(std::int32_t n) {
    const std::int32_t number = OutputNumber_(n);
    // A negative output number means the object is not written, so the reference becomes null.
    if (number < 0) return Output_.WriteText("null");
    // 24 bytes hold any int32 (at most 11 characters) plus " 0 R".
    std::array<char, 24> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size(), number).ptr;
    for (const char c : std::string_view(" 0 R")) *end++ = c;
    Output_.Write(text.data(), static_cast<std::size_t>(end - text.data()));
}

// 24 bytes hold any int64, which needs at most 20 characters.
void TEmitter::Number(std::int64_t value) {
    std::array<char, 24> text{};
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    Output_.Write(text.data(), static_cast<std::size_t>(end - text.data()));
}

void TEmitter::Protect(const TSecurityHandler* security, bool decrypt) {
    Security_ = security;
    Decrypt_ = decrypt;
}

// A string's bytes encrypted for the output object, written in hex.
std::string TEmitter::SealedString(std::string_view written) const {
    const std::string bytes = DecodeStringBytes(written);
    if (!EncryptsStrings()) return EncodeLiteralString(bytes);
    // Strings are encrypted with the current ObjectNumber_ and generation 0, matching the " 0 R"
    // references this emitter writes.
    return EncodeHexString(Security_->Encrypt(Security_->StringMethod(), bytes, ObjectNumber_, 0));
}

// Only strings are spliced here; references in `text` go out as they stand. Parsing stops at the
// first step that is not a complete value, and the rest is copied unchanged.
void TEmitter::Sealed(std::string_view text) {
    if (!EncryptsStrings()) return Output_.WriteText(text);
    TPdfParser parser(text);
    std::vector<TSplice> splices;
    for (TPdfValue value; parser.Next(value) == TPdfParser::TStep::Value;)
        AddValueSplices(value, splices, false, true);
    Spliced(text, splices);
}

TDataSource TEmitter::OriginOf(std::int32_t n, const TPdfValue& dictionary,
                               std::int32_t generation) const {
    if (Security_ == nullptr) return TDataSource{};
    return TDataSource{Security_->StreamMethod(dictionary), n, generation};
}

std::string TEmitter::DataBytes(TStream& source, std::int64_t from, std::int64_t count,
                                const TDataSource& origin) const {
    // Without a handler, or for data stored unencrypted, the bytes pass through. Otherwise they
    // are decrypted with the source object's number and generation, or re-encrypted from those to
    // ObjectNumber_ with generation 0.
    const std::string data = ReadAt(source, from, count);
    if (Security_ == nullptr || origin.Method == TCryptMethod::None) return data;
    try {
        if (Decrypt_)
            return Security_->Decrypt(origin.Method, data, origin.Number, origin.Generation);
        return Security_->Reencrypt(origin.Method, data, origin.Number, origin.Generation,
                                    ObjectNumber_, 0);
    } catch (const ECryptoError&) {
        return data;  // damaged data goes over as it is
    }
}

std::int64_t TEmitter::WrittenLength(TStream& source, std::int64_t from, std::int64_t count,
                                     const TDataSource& origin) const {
    // Only AES data written unprotected loses bytes: its IV and padding.
    const bool aes = origin.Method == TCryptMethod::AESV2 || origin.Method == TCryptMethod::AESV3;
    if (Security_ == nullptr || !Decrypt_ || !aes) return count;
    // Finding the AES length decrypts the whole stretch once here, and Data decrypts it again when
    // it writes.
    return static_cast<std::int64_t>(DataBytes(source, from, count, origin).size());
}

void TEmitter::Data(TStream& source, std::int64_t from, std::int64_t count,
                    const TDataSource& origin) {
    if (count <= 0) return;
    // The bytes can go over unchanged when there is no handler, the data was stored unencrypted,
    // or protection is kept and the handler reports the key as shared for this method.
    const bool same = Security_ == nullptr || origin.Method == TCryptMethod::None ||
                      (!Decrypt_ && TSecurityHandler::KeyIsShared(origin.Method));
    if (!same) return Output_.WriteText(DataBytes(source, from, count, origin));
    const TPositionGuard guard(source);
    source.SetPosition(from);
    if (count >= kBlockCopyThreshold) return Output_.CopyFrom(source, count);
    // Buffer_ is reused across calls, so short stretches do not allocate each time.
    Buffer_.resize(static_cast<std::size_t>(count));
    source.ReadBuffer(Buffer_.data(), Buffer_.size());
    Output_.Write(Buffer_.data(), Buffer_.size());
}

void TEmitter::Value(const TPdfValue& value) {
    std::string text;
    // Strings are encrypted only when the emitter encrypts strings; ValueAsRead always leaves them
    // in plain form.
    AppendValue(text, value, EncryptsStrings());
    Output_.WriteText(text);
}

void TEmitter::ValueAsRead(const TPdfValue& value) {
    std::string text;
    AppendValue(text, value, false);
    Output_.WriteText(text);
}

void TEmitter::AppendValue(std::string& out, const TPdfValue& value, bool seal) const {
    switch (value.Kind) {
        case TPdfKind::Null:
            out += "null";
            return;
        case TPdfKind::Reference: {
            const std::int32_t n = OutputNumber_(value.Number);
            out += n < 0 ? std::string("null") : std::to_string(n) + " 0 R";
            return;
        }
        case TPdfKind::Array:
            out.push_back('[');
            for (std::size_t i = 0; i < value.Items.size(); ++i) {
                if (i > 0) out.push_back(' ');
                AppendValue(out, value.Items[i], seal);
            }
            out.push_back(']');
            return;
        case TPdfKind::Dictionary:
            out += "<<";
            for (const TPdfValue& item : value.Items) {
                // No space is needed between one entry's value and the next key, because each key
                // begins with its own slash.
                out += item.Key;
                out.push_back(' ');
                AppendValue(out, item, seal);
            }
            out += ">>";
            return;
        case TPdfKind::String:
            out += seal ? SealedString(value.Text) : WholeString(value.Text);
            return;
        default:
            // Names, numbers and booleans are written from their text exactly as it was read.
            out += value.Text;
    }
}
