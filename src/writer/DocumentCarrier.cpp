// What the kept pages carry beyond their content: annotations and links,
// form fields, the outline, page labels, named destinations, layers and the
// rest of the catalog that concerns them. Each feature is planned by a
// helper of its own; here the run applies what each decided and sets the
// catalog's entries. A link, outline item or named destination that leads
// to a deleted page is left out (an outline item with kept items below it
// stays without a destination), and nothing that belongs only to deleted
// pages is carried.

#include "analysis/PDFAnalyst.h"
#include "writer/ExcisorRun.h"

// Objects a helper rewrote are written from their new value; objects it
// left out are never copied, unless the run knows them as something else.
void TExcisorRun::ApplyEdits(TFeatureEdits& edits) {
    for (auto& [n, value] : edits.Edited)
        Edited.insert_or_assign(n, TEditedObject{std::move(value)});
    for (const std::int32_t n : edits.Excluded)
        if (Analyst.IsValidNumber(n) && Roles.Get(n) == TRole::None) Roles[n] = TRole::Excluded;
}

// ---- Annotations ---------------------------------------------------------------

// The page's annotations as PlanAnnotations leaves them (none when nothing
// is left out). Notes what the carried ones use: appearance streams, and
// which are widgets.
std::optional<TPdfValue> TExcisorRun::FilterAnnotations(const TPdfValue& annotations,
                                                        const TResourcePlace* pageResources) {
    TAnnotationPlan plan = PlanAnnotations(Sources, Destinations, annotations);
    for (const TAnnotationPlan::TKept& kept : plan.Kept) {
        if (kept.Number >= 0) KeptAnnotations.insert(kept.Number);
        if (kept.Dictionary != nullptr) Resources.UseAppearances(*kept.Dictionary, pageResources);
    }
    for (const std::int32_t n : plan.Dropped)
        if (Analyst.IsValidNumber(n) && KeptAnnotations.count(n) == 0) Roles[n] = TRole::Excluded;
    return std::move(plan.Changed);
}

// The annotations of deleted pages are never followed, unless a kept page
// lists them too.
void TExcisorRun::ExcludeDeletedAnnotations() {
    for (const std::int32_t page : DeletedPages) {
        const TObjectRef object = ReadObject(page);
        TObjectRef holder;
        const TPdfValue* list = Resolve(object->Value.Find("/Annots"), holder);
        if (list == nullptr || !list->IsArray()) continue;
        for (const TPdfValue& item : list->Items)
            if (item.IsReference() && Analyst.IsValidNumber(item.Number) &&
                KeptAnnotations.count(item.Number) == 0 && Roles.Get(item.Number) == TRole::None)
                Roles[item.Number] = TRole::Excluded;
    }
}

// ---- The catalog -------------------------------------------------------------

void TExcisorRun::PlanDocument() {
    const TObjectRef catalog = ReadObject(Analyst.RootID());
    if (!catalog->Found || !catalog->Value.IsDictionary()) return;
    const TPdfValue& dictionary = catalog->Value;
    std::optional<TPdfValue> outline;
    if (!Writer.PageBookmarks) {
        TOutlinePlan plan = PlanOutline(Sources, Destinations, dictionary);
        ApplyEdits(plan.Edits);
        outline = std::move(plan.Entry);
    }
    const std::optional<TPdfValue> labels = PlanPageLabels(Sources, dictionary, KeptPageNumbers);
    TFormPlan form = PlanForm(Sources, dictionary, KeptAnnotations);
    ApplyEdits(form.Edits);
    if (form.Resources) Resources.UseWholeResources(*form.Resources);
    const std::optional<TPdfValue> openAction = PlanOpenAction(dictionary);
    if (outline) CatalogEntries.emplace_back("/Outlines", *outline);
    if (labels) CatalogEntries.emplace_back("/PageLabels", *labels);
    for (auto& entry : PlanNames(Sources, Destinations, dictionary))
        CatalogEntries.push_back(std::move(entry));
    if (form.Entry) CatalogEntries.emplace_back("/AcroForm", *form.Entry);
    // Carried as they are: the output intents of PDF/A and PDF/X, the
    // associated files, the document's actions, the base of relative
    // addresses, the portfolio and the version the source claims beyond its
    // header. /MarkInfo is not: it describes the structure tree, which is
    // not carried.
    for (const std::string_view key : {"/OCProperties", "/Metadata", "/Lang", "/OutputIntents",
                                       "/AF", "/AA", "/URI", "/Collection", "/Version"})
        if (const TPdfValue* value = dictionary.Find(key); value && !value->Is(TPdfKind::Null))
            CatalogEntries.emplace_back(key, *value);
    if (openAction) CatalogEntries.emplace_back("/OpenAction", *openAction);
    // The source's view settings, where the caller set none of its own.
    const std::pair<std::string_view, bool> views[] = {
        {"/PageMode", PageModeLine().empty()},
        {"/PageLayout", PageLayoutLine().empty()},
        {"/ViewerPreferences", ViewerPreferencesLine().empty()},
    };
    for (const auto& [key, carried] : views)
        if (const TPdfValue* value = dictionary.Find(key); carried && value != nullptr)
            CatalogEntries.emplace_back(key, *value);
}

std::optional<TPdfValue> TExcisorRun::PlanOpenAction(const TPdfValue& catalog) {
    const TPdfValue* action = catalog.Find("/OpenAction");
    if (action == nullptr || !OpenActionDestination().empty()) return std::nullopt;
    TObjectRef holder;
    const TPdfValue* resolved = Resolve(action, holder);
    if (resolved == nullptr) return std::nullopt;
    const TTarget target =
        resolved->IsDictionary() ? Destinations.OfAction(resolved) : Destinations.Of(*resolved);
    if (target == TTarget::Deleted) return std::nullopt;
    return *action;
}
