// Source objects read as parsed values, for the parts of the writer that
// must know an object's structure; and the data of their streams.

#include "analysis/PDFAnalyst.h"
#include "analysis/StreamFilters.h"
#include "platform/Errors.h"
#include "writer/ExcisorRun.h"

namespace {

// The first read of an object; most page and resource dictionaries fit.
constexpr std::size_t kFirstChunk = 256;
// An object's value longer than this is not parsed (it is still copied).
constexpr std::int64_t kMaxObjectText = 64 * 1024 * 1024;
// Decoded content longer than this is not read: its resources stay whole.
constexpr std::size_t kMaxContentBytes = 64 * 1024 * 1024;
// Parsed objects kept for reuse before the cache starts afresh.
constexpr std::size_t kObjectCacheSize = 1024;

// The line end after "stream": CR LF, LF, or (against the rule) CR alone.
std::size_t SkipStreamLineEnd(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return at;
}

}  // namespace

// Reads a growing stretch from the object's start until its value, and the
// "stream" keyword after a dictionary, are complete.
TExcisorRun::TSourceObject TExcisorRun::ParseObject(std::int32_t n) {
    TSourceObject object;
    const TObjectBytes at = Analyst.LocateObject(n);
    if (!at) return object;
    TStream* const stream = at.Stream;
    const std::int64_t offset = at.Start;
    const TPositionGuard guard(*stream);
    const std::int64_t available = std::min(stream->Size() - offset, kMaxObjectText);
    if (available <= 0) return object;
    std::size_t chunk = std::min<std::size_t>(kFirstChunk, static_cast<std::size_t>(available));
    for (;;) {
        const bool whole = chunk >= static_cast<std::size_t>(available);
        object.Text.resize(chunk);
        stream->SetPosition(offset);
        stream->ReadBuffer(object.Text.data(), chunk);
        TPdfParser parser(object.Text);
        parser.SkipObjectHeader();
        const TPdfParser::TStep step = parser.Next(object.Value);
        TPdfValue next;
        const std::size_t valueEnd = parser.Position();
        const TPdfParser::TStep after =
            step == TPdfParser::TStep::Value ? parser.Next(next) : TPdfParser::TStep::End;
        // Anything that reaches the end of the stretch may go on after it.
        const bool cut = parser.Truncated() || parser.Position() + 2 > object.Text.size();
        if (cut && !whole) {
            chunk = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(chunk) * 8, available));
            object.Value = TPdfValue{};
            continue;
        }
        // A value still open at the end of the data is damaged: written from
        // its parse it would swallow whatever follows it.
        if (step != TPdfParser::TStep::Value || parser.TooDeep() || parser.Truncated())
            return TSourceObject{};
        object.Found = true;
        if (after == TPdfParser::TStep::Keyword && next.Text == "stream" && stream == &Source &&
            object.Value.IsDictionary()) {
            const std::size_t dataAt = SkipStreamLineEnd(object.Text, parser.Position());
            object.HasStream = true;
            object.DataStart = offset + static_cast<std::int64_t>(dataAt);
            object.DataLength = SourceDataLength(object.DataStart, StreamLength(object.Value));
        }
        object.Text.resize(valueEnd);
        return object;
    }
}

TExcisorRun::TObjectRef TExcisorRun::ReadObject(std::int32_t n) {
    const auto known = ObjectCache.find(n);
    if (known != ObjectCache.end()) return known->second;
    if (ObjectCache.size() >= kObjectCacheSize) ObjectCache.clear();
    TObjectRef object;
    try {
        object = std::make_shared<const TSourceObject>(ParseObject(n));
    } catch (const EReadFailure&) {
        throw;  // a file that cannot be read must not be copied with nulls
    } catch (const Exception&) {
        // A damaged object (or object stream) reads as missing.
        object = std::make_shared<const TSourceObject>();
    }
    ObjectCache.emplace(n, object);
    return object;
}

const TPdfValue* TExcisorRun::Resolve(const TPdfValue* value, TObjectRef& holder) {
    if (value == nullptr || !value->IsReference()) return value;
    holder = ReadObject(value->Number);
    return holder->Found ? &holder->Value : nullptr;
}

// An integer given directly or by reference; 0 for anything else.
std::int32_t TExcisorRun::ResolveInteger(const TPdfValue& value) {
    TObjectRef holder;
    const TPdfValue* resolved = Resolve(&value, holder);
    const auto integer = resolved != nullptr ? resolved->Integer() : std::nullopt;
    return integer ? *integer : 0;
}

// A stream's /Length as given; a reference is read through the analyst,
// which reads the integer the object holds.
std::int32_t TExcisorRun::StreamLength(const TPdfValue& dictionary) {
    const TPdfValue* length = dictionary.Find("/Length");
    if (length == nullptr) return 0;
    if (length->IsReference()) return Analyst.ReadIntegerObject(length->Number);
    return length->Integer().value_or(0);
}

std::optional<std::string> TExcisorRun::StreamBytes(const TSourceObject& object) {
    if (!object.HasStream || object.DataLength < 0 ||
        object.DataLength > static_cast<std::int64_t>(kMaxContentBytes))
        return std::nullopt;
    const TPositionGuard guard(Source);
    std::string data(static_cast<std::size_t>(object.DataLength), '\0');
    try {
        Source.SetPosition(object.DataStart);
        Source.ReadBuffer(data.data(), data.size());
    } catch (const EReadError&) {
        return std::nullopt;
    }
    return data;
}

// The stream's data through its filters; none when it cannot be read.
std::optional<std::string> TExcisorRun::DecodedStream(const TSourceObject& object) {
    const auto data = StreamBytes(object);
    if (!data) return std::nullopt;
    TObjectRef filterHolder, parametersHolder;
    const TPdfValue* filter = Resolve(object.Value.Find("/Filter"), filterHolder);
    const TPdfValue* parameters = Resolve(object.Value.Find("/DecodeParms"), parametersHolder);
    std::vector<TStreamFilter> filters;
    auto addFilter = [&](const TPdfValue* name, const TPdfValue* given) {
        TStreamFilter one;
        one.Name = name != nullptr && name->Is(TPdfKind::Name) ? name->Text : std::string("?");
        TObjectRef holder;
        const TPdfValue* resolved = Resolve(given, holder);
        if (resolved != nullptr && resolved->IsDictionary()) one.Parameters = *resolved;
        filters.push_back(std::move(one));
    };
    if (filter != nullptr && filter->IsArray()) {
        for (std::size_t i = 0; i < filter->Items.size(); ++i) {
            const TPdfValue* given =
                parameters != nullptr && parameters->IsArray() && i < parameters->Items.size()
                    ? &parameters->Items[i]
                    : nullptr;
            addFilter(&filter->Items[i], given);
        }
    } else if (filter != nullptr && !filter->Is(TPdfKind::Null)) {
        addFilter(filter, parameters);
    }
    if (filters.empty()) return data;
    return DecodeStreamData(*data, filters, kMaxContentBytes);
}
