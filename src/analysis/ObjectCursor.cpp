// The one way to a parsed object: where object n is, its value parsed from
// a growing stretch of its text, the place of its stream data, and a
// bounded cache of what was parsed.

#include <algorithm>
#include <array>

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

// The first read of an object; most page and resource dictionaries fit.
constexpr std::size_t kFirstChunk = 256;

// The line end after "stream": CR LF, LF, or (against the rule) CR alone.
std::size_t SkipStreamLineEnd(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return at;
}

}  // namespace

namespace {

enum class TTextParse { Done, NeedMore };

// Parses the value at the start of `text` (after an object header when one
// stands there) and the keyword after it. NeedMore when the value or the
// keyword reaches the end of a text that may go on (`whole` false).
TTextParse ParseText(std::string_view text, bool whole, std::span<const std::string_view> keys,
                     TParsedObject& object) {
    TPdfParser parser(text);
    parser.ReadOnlyKeys(keys);
    parser.SkipObjectHeader();
    const TPdfParser::TStep step = parser.Next(object.Value);
    TPdfValue next;
    const std::size_t valueEnd = parser.Position();
    const TPdfParser::TStep after =
        step == TPdfParser::TStep::Value ? parser.Next(next) : TPdfParser::TStep::End;
    // Anything that reaches the end of the stretch may go on after it.
    const bool cut = parser.Truncated() || parser.Position() + 2 > text.size();
    if (cut && !whole) return TTextParse::NeedMore;
    // A value still open at the end of the data is damaged: written from
    // its parse it would swallow whatever follows it.
    if (step != TPdfParser::TStep::Value || parser.TooDeep() || parser.Truncated()) {
        object = TParsedObject{};
        return TTextParse::Done;
    }
    object.Found = true;
    object.Generation = parser.HeaderGeneration();
    std::size_t textEnd = valueEnd;
    if (after == TPdfParser::TStep::Keyword && next.Text == "stream" &&
        object.Value.IsDictionary()) {
        object.HasStream = true;
        textEnd = SkipStreamLineEnd(text, parser.Position());
    } else if (after == TPdfParser::TStep::Keyword && next.Text == "endobj") {
        object.Closed = true;
        textEnd = parser.Position();
    }
    object.Text.assign(text.substr(0, textEnd));
    return TTextParse::Done;
}

}  // namespace

// Text held in memory (an object stream's, a decrypted object's) is parsed
// where it is; from a file, a growing stretch from `offset` is read until
// the value there, and the "stream" keyword after a dictionary, are complete.
TParsedObject ParseAt(TStream& stream, std::int64_t offset,
                      std::span<const std::string_view> keys) {
    TParsedObject object;
    const std::int64_t available = std::min(stream.Size() - offset, ReadLimits().MaxObjectText);
    if (offset < 0 || available <= 0) return object;
    auto noteDataStart = [&] {
        if (object.HasStream)
            object.DataStart = offset + static_cast<std::int64_t>(object.Text.size());
    };
    if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) {
        const std::string_view text(reinterpret_cast<const char*>(memory->Memory()) + offset,
                                    static_cast<std::size_t>(available));
        ParseText(text, true, keys, object);
        noteDataStart();
        return object;
    }
    const TPositionGuard guard(stream);
    std::string buffer;
    std::size_t chunk = std::min<std::size_t>(kFirstChunk, static_cast<std::size_t>(available));
    for (;;) {
        const bool whole = chunk >= static_cast<std::size_t>(available);
        buffer.resize(chunk);
        stream.SetPosition(offset);
        stream.ReadBuffer(buffer.data(), chunk);
        if (ParseText(buffer, whole, keys, object) == TTextParse::Done) {
            noteDataStart();
            return object;
        }
        chunk = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk) * 8, available));
        object.Value = TPdfValue{};
    }
}

std::int64_t StreamCloseLength(TStream& stream, std::int64_t dataEnd) {
    constexpr std::int64_t kWindow = 256;
    const TPositionGuard guard(stream);
    std::array<char, kWindow> window;
    const auto size =
        static_cast<std::size_t>(std::clamp<std::int64_t>(stream.Size() - dataEnd, 0, kWindow));
    stream.SetPosition(dataEnd);
    stream.ReadBuffer(window.data(), size);
    TPdfTokenizer tokens(std::string_view(window.data(), size));
    std::string_view endStream, endObject;
    if (tokens.Next(endStream) == TPdfToken::Word && endStream == "endstream" &&
        tokens.Next(endObject) == TPdfToken::Word && endObject == "endobj")
        return static_cast<std::int64_t>(tokens.Position());
    return 0;
}

TParsedObject TPDFAnalyst::ParseObject(std::int32_t n, std::span<const std::string_view> keys) {
    const TObjectBytes at = LocateObject(n);
    if (!at) return TParsedObject{};
    TParsedObject object;
    if (FreshNumber_ == n) {
        // A whole parse serves a parse of a few keys as well.
        object = std::move(FreshParse_);
        FreshNumber_ = -1;
    } else {
        object = ParseAt(*at.Stream, at.Start, keys);
    }
    object.Number = n;
    // Only objects standing in the file have stream data of their own.
    object.HasStream = object.HasStream && at.InFile;
    if (object.HasStream && at.DataStart >= 0) object.DataStart = at.DataStart;
    if (object.HasStream)
        object.DataLength = SourceDataLength(object.DataStart, StreamLength(object.Value));
    return object;
}

TParsedRef TPDFAnalyst::ReadParsedObject(std::int32_t n) {
    const auto known = ParsedObjects_.find(n);
    if (known != ParsedObjects_.end()) return known->second;
    if (ParsedObjects_.size() >= ReadLimits().ParsedObjectCache) ParsedObjects_.clear();
    TParsedRef object;
    try {
        object = std::make_shared<const TParsedObject>(ParseObject(n));
    } catch (const EReadFailure&) {
        throw;  // a file that cannot be read must not be copied with nulls
    } catch (const Exception&) {
        // A damaged object (or object stream) reads as missing.
        object = std::make_shared<const TParsedObject>();
    }
    ParsedObjects_.emplace(n, object);
    return object;
}

TParsedRef TPDFAnalyst::CachedParsedObject(std::int32_t n) const {
    const auto known = ParsedObjects_.find(n);
    return known == ParsedObjects_.end() ? nullptr : known->second;
}

// Everything learnt from the objects of the table in force: a new table
// (a load or a rebuild) makes it void.
void TPDFAnalyst::ForgetParsedObjects() {
    MediaBoxTexts_.clear();
    Held_.clear();
    HeldAt_.clear();
    ParsedObjects_.clear();
    Views_.clear();
    WithoutStrings_.clear();
    FreshNumber_ = -1;
    EndStreamSearches_.clear();
    ObjectStarts_.reset();
}

// A stream's /Length as given; a reference is read as the integer the object holds.
std::int32_t TPDFAnalyst::StreamLength(const TPdfValue& dictionary) {
    const TPdfValue* length = dictionary.Find("/Length");
    if (length == nullptr) return 0;
    if (length->IsReference()) return ReadIntegerObject(length->Number);
    return length->Integer().value_or(0);
}

// FindText of "endstream" over the source, remembering each answer: it holds for every
// start from the search's start up to the "endstream" found, so a later
// search from inside that stretch is answered at once and no byte is searched
// twice. Without it, thousands of streams with wrong lengths and no
// "endstream" make a small file cost minutes.
std::int64_t TPDFAnalyst::FindEndStream(std::int64_t from) {
    const auto next = EndStreamSearches_.upper_bound(from);
    if (next != EndStreamSearches_.begin()) {
        const auto& [start, end] = *std::prev(next);
        if (end < 0 || from <= end) return end;
    }
    const std::int64_t limit = next == EndStreamSearches_.end() ? -1 : next->first;
    std::int64_t found = FindText(*Stream_, "endstream", from, limit);
    if (found < 0 && limit >= 0) found = next->second;
    EndStreamSearches_.emplace(from, found);
    return found;
}

// The length of stream data starting at dataStart in the source, by the one
// rule; a recovered length may not run into the next object the
// cross-reference information knows of.
std::int64_t TPDFAnalyst::SourceDataLength(std::int64_t dataStart, std::int64_t declared) {
    return StreamDataLength(
        *Stream_, dataStart, declared, NextObjectStart(dataStart),
        [this](std::int64_t from, std::int64_t) { return FindEndStream(from); });
}

// The smallest file offset of an object header after `position`; -1 when
// none is known.
std::int64_t TPDFAnalyst::NextObjectStart(std::int64_t position) {
    if (!ObjectStarts_) {
        ObjectStarts_.emplace();
        Table_.ForEach([this](std::int32_t n, const TXrefEntry& entry) {
            if (entry.Kind != TXrefEntry::TKind::InFile) return;
            if (const std::int64_t offset = Offset(n); offset >= 0)
                ObjectStarts_->push_back(offset);
        });
        std::sort(ObjectStarts_->begin(), ObjectStarts_->end());
    }
    const auto next = std::upper_bound(ObjectStarts_->begin(), ObjectStarts_->end(), position);
    return next == ObjectStarts_->end() ? -1 : *next;
}
