// The transfer: what the page plans and the catalog refer to goes to the
// collector, and each collected object is written through the emitter, an
// unchanged one as its source text with the splices its copy plan holds, a
// changed one from its value. A reference to an object that is not written
// becomes null.

#include <vector>

#include "analysis/PDFAnalyst.h"
#include "records/PDFTypes.h"
#include "writer/ExcisorRun.h"

// ---- Collection ------------------------------------------------------------

void TExcisorRun::CollectPagePlan(const TPagePlan& plan) {
    std::vector<std::int32_t> candidates = plan.BoxReferences;
    if (!plan.Resources.empty()) {
        if (const auto pruned = Resources.PrunedResources(plan.ResourcesOwner, plan.Resources.Text))
            Collector.AppendReferences(*pruned, candidates);
        else
            candidates.insert(candidates.end(), plan.ResourceReferences.begin(),
                              plan.ResourceReferences.end());
    }
    candidates.insert(candidates.end(), plan.ContentReferences.begin(),
                      plan.ContentReferences.end());
    for (const TPageEntry& entry : plan.Others) Collector.AppendReferences(entry.Value, candidates);
    Collector.Collect(candidates);
}

void TExcisorRun::CollectCatalogEntries() {
    std::vector<std::int32_t> candidates;
    for (const auto& entry : CatalogEntries) Collector.AppendReferences(entry.second, candidates);
    Collector.Collect(candidates);
}

// ---- Transfer --------------------------------------------------------------

void TExcisorRun::TransferObject(std::int32_t n) {
    Table.RecordOffset(Table.Count, Output);
    WriteNumberLine(Table.Count + 1, " 0 obj\n");
    Emit.BeginObject(static_cast<std::int32_t>(Table.Count + 1));
    if (const auto edited = Edited.find(n); edited != Edited.end())
        WriteEdited(n, edited->second);
    else if (const std::optional<TCopyPlan> plan = Collector.CopyPlanOf(n))
        CopyObject(n, *plan);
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
    const std::string_view text = ReadAt(*at.Stream, at.Start, plan.To, CopyBuffer);
    Emit.Spliced(text.substr(plan.From), plan.Splices, plan.From);
    if (plan.HasStream) {
        Emit.Data(Source, plan.DataStart, plan.DataLength, plan.Origin);
        CopyStreamEnd(plan.DataStart + plan.DataLength);
    } else if (!plan.Closed) {
        Emit.Text("\nendobj");
    }
}

// "endstream" and "endobj" as the source writes them after the data, or
// written afresh.
void TExcisorRun::CopyStreamEnd(std::int64_t dataEnd) {
    const std::int64_t length = StreamCloseLength(Source, dataEnd);
    if (length == 0) return Emit.Text("\nendstream\nendobj");
    const std::string_view text = ReadAt(Source, dataEnd, length, CopyBuffer);
    Emit.Spliced(text, CommentSplices(text, 0, text.size()));
}

// A changed object: its value, and for a stream the source data after it;
// data written unprotected may have another length than the value says.
void TExcisorRun::WriteEdited(std::int32_t n, const TEditedObject& edited) {
    if (!edited.HasStream) {
        Emit.Value(edited.Value);
        return Emit.Text("\nendobj");
    }
    const TDataSource origin = Emit.OriginOf(n, edited.Value, edited.Generation);
    const std::int64_t written =
        Emit.WrittenLength(Source, edited.DataStart, edited.DataLength, origin);
    if (written == edited.DataLength) {
        Emit.Value(edited.Value);
    } else {
        TPdfValue value = edited.Value;
        value.Set("/Length", TPdfValue::MakeAtom(std::to_string(written)));
        Emit.Value(value);
    }
    Emit.Text("\nstream\n");
    Emit.Data(Source, edited.DataStart, edited.DataLength, origin);
    Emit.Text("\nendstream\nendobj");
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
