// The middle of a run: the kept pages, the collection and numbering of the
// objects they need, the page objects and the transfer of the rest.

#include "writer/ExcisorRun.h"

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/MulDiv.h"
#include "records/PDFTypes.h"

namespace {

// The analyst's stream; an analyst without one (never loaded, or failed)
// gets the error that asking it for its pages gives.
TStream& SourceOf(const TPDFAnalyst& analyst) {
    if (analyst.Stream() == nullptr) throw Exception("ストリームが不正です。");
    return *analyst.Stream();
}

}  // namespace

TExcisorRun::TExcisorRun(TPDFExcisor& writer, TPDFAnalyst& analyst, TStream& output)
    : Writer(writer),
      Analyst(analyst),
      Source(SourceOf(analyst)),
      Output(output),
      Table(*writer.ObjMemManager_),
      Roles(analyst.DenseObjectCount(), TRole::None),
      LookupVisits(analyst.DenseObjectCount(), 0),
      Sources(analyst),
      Destinations(Sources, Roles),
      Resources(Sources, Roles),
      Emit(output, [this](std::int32_t n) { return Collector.OutputNumber(n); }),
      Collector(analyst, Roles, Edited, Emit) {
    Sources.OnParsed = [this](std::int32_t n, const TParsedObject& object) {
        Collector.Learn(n, object);
    };
    if (const TSecurityHandler* security = analyst.Security()) {
        Emit.Protect(security, writer.Decrypt);
        if (Emit.EncryptsStrings())
            Table.Sealer = [this](std::int32_t number, std::string_view text) {
                Emit.BeginObject(number);
                Emit.Sealed(text);
            };
    }
}

TExcisorRun::~TExcisorRun() = default;

// Plans every kept page first (its values, what its resources are used for,
// what it carries), then collects and numbers what the plans need, writes
// the page objects and transfers the rest.
bool TExcisorRun::WritePagesAndObjects(const TKeptPages& keptPageNumbers, const bool* stopFlag,
                                       const TPDFProgressProc& progress) {
    const std::vector<std::int32_t> keptPages = KeptPageList(keptPageNumbers);
    MarkRoles(keptPages);
    PagePlans.reserve(keptPages.size());
    for (const std::int32_t page : keptPages) PagePlans.push_back(PlanPage(page));
    ExcludeDeletedAnnotations();
    if (!Writer.PagesOnly) PlanDocument();
    for (auto& [n, edited] : Resources.BuildPrunedObjects())
        Edited.insert_or_assign(n, std::move(edited));
    Writer.UnreadableContents_ = Resources.UnreadableContents();

    Collector.StartWith(keptPages);
    for (const TPagePlan& plan : PagePlans) CollectPagePlan(plan);
    CollectCatalogEntries();
    Collector.Number(Writer.NumberBase);

    const std::vector<std::int32_t>& objects = Collector.Objects();
    const auto n = static_cast<std::int32_t>(objects.size());
    const auto k = static_cast<std::int32_t>(Collector.KeptCount());
    for (std::size_t m = 0; m < Collector.KeptCount(); ++m) {
        if (Writer.PageBookmarks) AddPageBookmark(m, KeptPageNumbers[m]);
        WritePage(m);
    }
    for (std::int32_t h = k; h < n; ++h) {
        TransferObject(objects[static_cast<std::size_t>(h)]);
        if (progress) progress(0, 100, MulDiv(h, 100, n), false);
        // Escape is asked first and every time, as its state is cleared by asking.
        const bool escape = Writer.EscapePressed && Writer.EscapePressed();
        if (escape || (stopFlag != nullptr && *stopFlag)) return true;
    }
    return false;
}
