// Source objects read as parsed values, for the parts of the writer that
// must know an object's structure; and the data of their streams.

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "analysis/StreamFilters.h"
#include "platform/Errors.h"
#include "writer/ExcisorRun.h"

TExcisorRun::TObjectRef TExcisorRun::ReadObject(std::int32_t n) {
    return Analyst.ReadParsedObject(n);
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

std::optional<std::string> TExcisorRun::StreamBytes(const TSourceObject& object) {
    if (!object.HasStream || object.DataLength < 0 ||
        object.DataLength > static_cast<std::int64_t>(ReadLimits().MaxContentBytes))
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
    return DecodeStreamData(*data, filters, ReadLimits().MaxContentBytes);
}
