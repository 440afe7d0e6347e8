// Which source objects the kept pages need, their output numbers, and the
// copy of each one with its references rewritten. Every object is found by
// its parse: the references of its value are followed, and what its copy
// changes in its source text is planned then. Objects whose value was
// changed are written from that value. A reference to an object that is not
// written becomes null.

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Lists.h"
#include "platform/Streams.h"
#include "records/PDFTypes.h"
#include "writer/ExcisorRun.h"

using namespace std::string_view_literals;

namespace {

// How much may follow the value of an object cut off by the end of the file
// for the value to be written as a whole one.
constexpr std::int64_t kCutOffWindow = 1024 * 1024;
// How far after a stream's data its "endstream" and "endobj" are looked for.
constexpr std::int64_t kStreamEndWindow = 256;

// Bytes of a stream, as far as it has them.
std::string ReadAt(TStream& stream, std::int64_t from, std::int64_t count) {
    count = std::clamp<std::int64_t>(count, 0, stream.Size() - from);
    std::string text(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
    const TPositionGuard guard(stream);
    stream.SetPosition(from);
    stream.ReadBuffer(text.data(), text.size());
    return text;
}

}  // namespace

// ---- Collection ------------------------------------------------------------

void TExcisorRun::CollectPagePlan(const TPagePlan& plan) {
    Candidates.assign(plan.BoxReferences.begin(), plan.BoxReferences.end());
    if (!plan.Resources.empty()) {
        if (const auto pruned = PrunedResources(plan))
            CollectValue(*pruned, Candidates);
        else
            Candidates.insert(Candidates.end(), plan.ResourceReferences.begin(),
                              plan.ResourceReferences.end());
    }
    Candidates.insert(Candidates.end(), plan.ContentReferences.begin(),
                      plan.ContentReferences.end());
    for (const TPageEntry& entry : plan.Others) CollectValue(entry.Value, Candidates);
    CollectCandidates(Candidates);
}

void TExcisorRun::CollectCatalogEntries() {
    Candidates.clear();
    for (const auto& entry : CatalogEntries) CollectValue(entry.second, Candidates);
    CollectCandidates(Candidates);
}

// The references of a parsed value in order, depth first; as in the token
// scan, a reference right after /Parent is not followed.
void TExcisorRun::CollectValue(const TPdfValue& value, std::vector<std::int32_t>& candidates) {
    if (value.IsReference()) {
        if (Analyst.IsValidNumber(value.Number)) candidates.push_back(value.Number);
        return;
    }
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (value.IsDictionary() && value.Items[i].IsReference() &&
            NameEquals(value.Keys[i], "/Parent"))
            continue;
        CollectValue(value.Items[i], candidates);
    }
}

// Appends each candidate that is new and, before the next candidate, all
// that it reaches: depth-first pre-order, as a recursion would, with an
// explicit stack so that long reference chains cannot exhaust the call
// stack. A number met again is skipped: it was appended and scanned already,
// and every object it refers to was appended then.
void TExcisorRun::CollectCandidates(std::vector<std::int32_t>& candidates) {
    RemoveKnown(candidates);
    Pending.assign(candidates.rbegin(), candidates.rend());
    std::vector<std::int32_t> found;
    while (!Pending.empty()) {
        const std::int32_t n = Pending.back();
        Pending.pop_back();
        if (Known[n]) continue;
        TransferTable.push_back(n);
        Known[n] = 1;
        found.clear();
        CollectObject(n, found);
        RemoveKnown(found);
        Pending.insert(Pending.end(), found.rbegin(), found.rend());
    }
}

// Follows the references of source object n and plans its copy. An object
// whose entry is free, that no section defined or that cannot be parsed is
// written as null, and nothing is collected through it.
void TExcisorRun::CollectObject(std::int32_t n, std::vector<std::int32_t>& found) {
    if (const auto edited = Edited.find(n); edited != Edited.end())
        return CollectValue(edited->second.Value, found);
    const TObjectBytes at = Analyst.LocateObject(n);
    if (!at) return;
    // An object read already is not read again.
    TObjectRef cached = Analyst.CachedParsedObject(n);
    std::optional<TSourceObject> parsed;
    if (!cached) {
        try {
            parsed = ParseObject(n);
        } catch (const EReadFailure&) {
            throw;
        } catch (const Exception&) {
            return;  // a damaged object stream
        }
    }
    const TSourceObject& object = cached ? *cached : *parsed;
    if (!object.Found) return;
    std::optional<TCopyPlan> plan = PlanCopy(object, at);
    if (!plan) return;
    CollectValue(object.Value, found);
    CopyPlans.emplace(n, std::move(*plan));
}

// What the copy of an unchanged object changes in its text: its references,
// its comments, and a stream's /Length where it does not say where the data
// ends (a damaged file) or is missing.
std::optional<TExcisorRun::TCopyPlan> TExcisorRun::PlanCopy(const TSourceObject& object,
                                                            const TObjectBytes& at) {
    TCopyPlan plan;
    plan.From = object.Value.Start;
    plan.To = static_cast<std::uint32_t>(object.Text.size());
    plan.Closed = object.Closed;
    plan.HasStream = object.HasStream;
    plan.DataStart = object.DataStart;
    plan.DataLength = object.DataLength;
    switch (CutOffOf(object, at)) {
        case TCutOff::Unreadable:
            return std::nullopt;
        case TCutOff::Stream:
            // Data the end of the file cut into runs to that end.
            plan.DataLength = Source.Size() - object.DataStart;
            break;
        default:
            break;
    }
    plan.Splices = SplicesOf(object.Value, object.Text, plan.From, plan.To);
    if (!plan.HasStream) return plan;
    const TPdfValue& dictionary = object.Value;
    if (const TPdfValue* length = dictionary.Find("/Length")) {
        if (Analyst.StreamLength(dictionary) != plan.DataLength)
            AddSplice(plan.Splices, TSplice{length->Lead, length->End, TSplice::TKind::LengthValue,
                                            plan.DataLength});
    } else {
        // Without a /Length the output would not be a valid file.
        const std::uint32_t close = dictionary.End - 2;
        AddSplice(plan.Splices,
                  TSplice{close, close, TSplice::TKind::LengthEntry, plan.DataLength});
    }
    return plan;
}

// Numbers compared as integers: every candidate is the canonical decimal
// text of a valid object number, so this equals comparing the texts.
// Deleted pages, page-tree nodes and what was left out are never followed.
void TExcisorRun::RemoveKnown(std::vector<std::int32_t>& candidates) const {
    std::erase_if(candidates, [this](std::int32_t n) { return Known.Get(n) != 0 || Blocked(n); });
}

bool TExcisorRun::Blocked(std::int32_t n) const {
    const TRole role = Roles.Get(n);
    return role != TRole::None && role != TRole::KeptPage;
}

// Keeps the first occurrence of each number, order unchanged. The kept pages
// stay as they are: a page object that the source page tree lists twice is
// written as two page objects, and references to it name the first.
void TExcisorRun::RemoveDuplicates() {
    TNumberMap<std::uint8_t> seen(Analyst.DenseObjectCount(), 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < TransferTable.size(); ++i) {
        const std::int32_t n = TransferTable[i];
        const bool page = i < KeptCount;
        if (!page && seen[n]) continue;
        seen[n] = 1;
        TransferTable[kept++] = n;
    }
    TransferTable.resize(kept);
}

// The source object at table index i becomes output object i + NumberBase;
// a number listed twice maps to its first index.
void TExcisorRun::NumberTransferTable() {
    OutputNumbers.Reset(Analyst.DenseObjectCount(), -1);
    for (std::size_t i = 0; i < TransferTable.size(); ++i) {
        std::int32_t& number = OutputNumbers[TransferTable[i]];
        if (number == -1) number = static_cast<std::int32_t>(i) + Writer.NumberBase;
    }
}

// The output number of source object n; -1 when it is not written.
std::int32_t TExcisorRun::MapObjectNumber(std::int32_t n) const {
    return Analyst.IsValidNumber(n) ? OutputNumbers.Get(n) : -1;
}

// ---- Transfer --------------------------------------------------------------

void TExcisorRun::TransferObject(std::int32_t n) {
    if (const auto edited = Edited.find(n); edited != Edited.end())
        return TransferEdited(edited->second);
    Table.RecordOffset(Table.Count, Output);
    WriteNumberLine(Table.Count + 1, " 0 obj\n");
    const auto plan = CopyPlans.find(n);
    if (plan != CopyPlans.end())
        CopyObject(n, plan->second);
    else
        Emit.Text("null\nendobj");
    Emit.Text("\n");
    ++Table.Count;
    Table.Grow();
}

// The object's text after its header, as planned, then a stream's data and
// its end; what the source does not close is closed.
void TExcisorRun::CopyObject(std::int32_t n, const TCopyPlan& plan) {
    const TObjectBytes at = Analyst.LocateObject(n);
    const std::string text = ReadAt(*at.Stream, at.Start, plan.To);
    Emit.Spliced(std::string_view(text).substr(plan.From), plan.Splices, plan.From);
    if (plan.HasStream) {
        Emit.Data(Source, plan.DataStart, plan.DataLength);
        CopyStreamEnd(plan.DataStart + plan.DataLength);
    } else if (!plan.Closed) {
        Emit.Text("\nendobj");
    }
}

// "endstream" and "endobj" as the source writes them after the data, or
// written afresh.
void TExcisorRun::CopyStreamEnd(std::int64_t dataEnd) {
    const std::string text = ReadAt(Source, dataEnd, kStreamEndWindow);
    TPdfTokenizer tokens(text);
    std::string_view endStream, endObject;
    if (tokens.Next(endStream) == TPdfToken::Word && endStream == "endstream" &&
        tokens.Next(endObject) == TPdfToken::Word && endObject == "endobj") {
        const std::size_t end = tokens.Position();
        return Emit.Spliced(std::string_view(text).substr(0, end), CommentSplices(text, 0, end));
    }
    Emit.Text("\nendstream\nendobj");
}

// An object that starts after the file's last "endobj" was cut off by the
// end of the file. Its value is written when it is whole, and a stream's
// dictionary with the data there is; anything less is written as null.
TExcisorRun::TCutOff TExcisorRun::CutOffOf(const TSourceObject& object, const TObjectBytes& at) {
    if (at.Stream != &Source) return TCutOff::None;
    if (!LastEndobj) LastEndobj = FindLastText(Source, "endobj", 0, Source.Size());
    if (at.Start < *LastEndobj) return TCutOff::None;
    if (object.HasStream) return TCutOff::Stream;
    // A whole value counts only when nothing but white space follows it.
    const std::int64_t valueEnd = at.Start + static_cast<std::int64_t>(object.Value.End);
    const std::int64_t rest = Source.Size() - valueEnd;
    if (rest > kCutOffWindow) return TCutOff::Unreadable;
    const std::string text = ReadAt(Source, valueEnd, rest);
    std::string_view token;
    return TPdfTokenizer(text).Next(token) == TPdfToken::End ? TCutOff::Value : TCutOff::Unreadable;
}

// A changed object: its value, and for a stream the source data after it.
void TExcisorRun::TransferEdited(const TEditedObject& edited) {
    Table.RecordOffset(Table.Count, Output);
    WriteNumberLine(Table.Count + 1, " 0 obj\n");
    Emit.Value(edited.Value);
    if (edited.HasStream) {
        Emit.Text("\nstream\n");
        Emit.Data(Source, edited.DataStart, edited.DataLength);
        Emit.Text("\nendstream");
    }
    Emit.Text("\nendobj\n");
    ++Table.Count;
    Table.Grow();
}

void TExcisorRun::CopySpliced(const TSplicedText& text) {
    Emit.Spliced(text.Text, text.Splices, text.Base);
}

void TExcisorRun::WriteValue(const TPdfValue& value) {
    Emit.Value(value);
}

void TExcisorRun::WriteNumberLine(std::int64_t value, std::string_view tail) {
    Emit.Number(value);
    Emit.Text(tail);
}
