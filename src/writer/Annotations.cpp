// A page's annotations without the links that lead to deleted pages and
// the pop-ups of those links.

#include "writer/Planning.h"

TAnnotationPlan PlanAnnotations(TSourceReader& source, TDestinations& destinations,
                                const TPdfValue& annotations) {
    TAnnotationPlan plan;
    TParsedRef listHolder;
    const TPdfValue* list = source.Resolve(&annotations, listHolder);
    if (list == nullptr || !list->IsArray()) return plan;
    plan.Holders.push_back(listHolder);
    const std::vector<TPdfValue>& items = list->Items;
    std::vector<const TPdfValue*> annotation(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        annotation[i] = source.Resolve(&items[i], plan.Holders.emplace_back());
    auto isA = [&](std::size_t i, std::string_view subtype) {
        const TPdfValue* type = annotation[i] != nullptr && annotation[i]->IsDictionary()
                                    ? annotation[i]->Find("/Subtype")
                                    : nullptr;
        return type != nullptr && type->IsName(subtype);
    };
    std::unordered_set<std::int32_t> dropped;
    std::vector<bool> keep(items.size(), true);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // First pass: each link whose destination is a deleted page is dropped, and the object
        // numbers of it and its pop-up are gathered, so that the second pass can match them.
        if (!isA(i, "/Link") || destinations.OfItem(*annotation[i]) != TTarget::Deleted) continue;
        keep[i] = false;
        if (items[i].IsReference()) dropped.insert(items[i].Number);
        const TPdfValue* popup = annotation[i]->Find("/Popup");
        if (popup != nullptr && popup->IsReference()) dropped.insert(popup->Number);
    }
    // A separate pass because a pop-up may stand before its link in the array: it drops entries
    // that reference a dropped number, and pop-ups whose /Parent is a dropped link.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keep[i]) continue;
        if (items[i].IsReference() && dropped.count(items[i].Number) != 0) keep[i] = false;
        const TPdfValue* parent = isA(i, "/Popup") ? annotation[i]->Find("/Parent") : nullptr;
        if (parent != nullptr && parent->IsReference() && dropped.count(parent->Number) != 0)
            keep[i] = false;
    }
    TPdfValue kept = TPdfValue::MakeArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keep[i]) continue;
        kept.Items.push_back(items[i]);
        const bool dictionary = annotation[i] != nullptr && annotation[i]->IsDictionary();
        // A direct (unreferenced) annotation is recorded with number -1.
        plan.Kept.push_back(TAnnotationPlan::TKept{items[i].IsReference() ? items[i].Number : -1,
                                                   dictionary ? annotation[i] : nullptr});
    }
    // The order of Dropped follows the unordered set and is unspecified.
    plan.Dropped.assign(dropped.begin(), dropped.end());
    // Changed is set only when something was removed: five entries with two dropped give a
    // three-entry array, while no drop leaves Changed unset and the list is used as it is.
    if (kept.Items.size() != items.size()) plan.Changed = std::move(kept);
    return plan;
}
