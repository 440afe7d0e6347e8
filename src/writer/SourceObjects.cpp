// Source objects read as parsed values, for the parts of the writer that
// must know an object's structure; and the data of their streams.

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "analysis/StreamFilters.h"
#include "platform/Errors.h"
#include "writer/Planning.h"

// The OnParsed hook runs only on the uncached path. A parse already held by the analyst is
// returned without calling it again.
TParsedRef TSourceReader::Read(std::int32_t n) {
    if (TParsedRef cached = Analyst_.CachedParsedObject(n)) return cached;
    TParsedRef object = Analyst_.ReadParsedObject(n);
    if (OnParsed) OnParsed(n, *object);
    return object;
}

// Null and direct values pass through unchanged. A reference is read into `holder`, which must
// outlive the returned pointer because the pointer points into it. A reference to an object that
// is not found gives null.
const TPdfValue* TSourceReader::Resolve(const TPdfValue* value, TParsedRef& holder) {
    if (value == nullptr || !value->IsReference()) return value;
    holder = Read(value->Number);
    return holder->Found ? &holder->Value : nullptr;
}

// Anything that does not end up as an integer after one resolution step gives 0. That includes a
// missing object, a name, or a reference to a dictionary.
std::int32_t TSourceReader::ResolveInteger(const TPdfValue& value) {
    TParsedRef holder;
    const TPdfValue* resolved = Resolve(&value, holder);
    const auto integer = resolved != nullptr ? resolved->Integer() : std::nullopt;
    return integer ? *integer : 0;
}

std::optional<std::string> TSourceReader::StreamBytes(const TParsedObject& object) {
    // The length is bounded before the buffer of that size is allocated. A missing stream, a
    // negative length, or a length above MaxContentBytes all give no data.
    if (!object.HasStream || object.DataLength < 0 ||
        object.DataLength > static_cast<std::int64_t>(ReadLimits().MaxContentBytes))
        return std::nullopt;
    TStream& source = *Analyst_.Stream();
    const TPositionGuard guard(source);
    std::string data(static_cast<std::size_t>(object.DataLength), '\0');
    try {
        source.SetPosition(object.DataStart);
        source.ReadBuffer(data.data(), data.size());
        // Decryption works on the raw bytes in place, before any filter is applied.
        Analyst_.DecryptStreamData(object, data);
    } catch (const EReadError&) {
        return std::nullopt;
    } catch (const ECryptoError&) {
        return std::nullopt;
    }
    return data;
}

// The stream's data through its filters; none when it cannot be read.
std::optional<std::string> TSourceReader::DecodedStream(const TParsedObject& object) {
    const auto data = StreamBytes(object);
    if (!data) return std::nullopt;
    // Every value of the chain may be given by reference.
    std::vector<TParsedRef> holders;
    // Each call adds a new holder, so every resolved filter or parameter object stays alive while
    // the chain is built and used.
    auto resolve = [&](const TPdfValue* value) { return Resolve(value, holders.emplace_back()); };
    // This empty value stands in for an absent /Filter or /DecodeParms.
    const TPdfValue none;
    const TPdfValue* filter = resolve(object.Value.Find("/Filter"));
    const TPdfValue* parameters = resolve(object.Value.Find("/DecodeParms"));
    const std::vector<TStreamFilter> filters =
        FilterChain(filter != nullptr ? *filter : none, parameters != nullptr ? *parameters : none,
                    [&](const TPdfValue& given) { return resolve(&given); });
    // With no filters, the bytes are returned as read and decrypted. Otherwise decoding is capped
    // at the same MaxContentBytes limit.
    if (filters.empty()) return data;
    return DecodeStreamData(*data, filters, ReadLimits().MaxContentBytes);
}
