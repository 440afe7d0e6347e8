// What the kept pages carry beyond their content: annotations and links,
// form fields, the outline, page labels, named destinations, layers and the
// rest of the catalog that concerns them. A link, outline item or named
// destination that leads to a deleted page is left out (an outline item
// with kept items below it stays without a destination), and nothing that
// belongs only to deleted pages is carried.

#include <algorithm>

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "writer/ExcisorRun.h"

namespace {

// Outline items, form fields and name-tree nodes nested deeper than this are
// not followed.
int MaxDocumentDepth() {
    return ReadLimits().MaxDocumentDepth;
}

TPdfValue Reference(std::int32_t n) {
    return TPdfValue::MakeReference(n);
}

// The bytes a destination name stands for: a name's without its slash, a
// string's decoded.
std::optional<std::string> DestinationName(const TPdfValue& value) {
    if (value.Is(TPdfKind::Name)) return DecodeName(value.Text).substr(1);
    if (value.Is(TPdfKind::String)) return DecodeStringBytes(value.Text);
    return std::nullopt;
}

}  // namespace

// ---- Destinations ------------------------------------------------------------

// Which page a destination leads to: an explicit destination names the page
// object first; a destination dictionary holds one under /D; a name or
// string is looked up among the named destinations.
TExcisorRun::TTarget TExcisorRun::TargetOf(const TPdfValue& destination, int depth) {
    if (depth > 4) return TTarget::None;
    TObjectRef holder;
    const TPdfValue* value = Resolve(&destination, holder);
    if (value == nullptr) return TTarget::None;
    if (const auto name = DestinationName(*value)) {
        const TNamedDestination* named = NamedDestination(*name);
        return named != nullptr ? TargetOf(named->Value, depth + 1) : TTarget::None;
    }
    if (value->IsDictionary()) {
        const TPdfValue* inner = value->Find("/D");
        return inner != nullptr ? TargetOf(*inner, depth + 1) : TTarget::None;
    }
    if (!value->IsArray() || value->Items.empty() || !value->Items[0].IsReference())
        return TTarget::None;
    switch (Roles.Get(value->Items[0].Number)) {
        case TRole::KeptPage:
            return TTarget::Kept;
        case TRole::DeletedPage:
            return TTarget::Deleted;
        default:
            return TTarget::None;
    }
}

// The target of a GoTo action; other actions lead to no page of this file.
TExcisorRun::TTarget TExcisorRun::TargetOfAction(const TPdfValue* action) {
    TObjectRef holder;
    const TPdfValue* resolved = Resolve(action, holder);
    if (resolved == nullptr || !resolved->IsDictionary()) return TTarget::None;
    const TPdfValue* type = resolved->Find("/S");
    const TPdfValue* destination = resolved->Find("/D");
    if (type == nullptr || !type->IsName("/GoTo") || destination == nullptr) return TTarget::None;
    return TargetOf(*destination, 0);
}

// The target of a link or outline item: its /Dest, else its action.
TExcisorRun::TTarget TExcisorRun::TargetOfItem(const TPdfValue& dictionary) {
    if (const TPdfValue* destination = dictionary.Find("/Dest")) return TargetOf(*destination, 0);
    return TargetOfAction(dictionary.Find("/A"));
}

const TExcisorRun::TNamedDestination* TExcisorRun::NamedDestination(const std::string& name) {
    if (!NamedDestinations) LoadNamedDestinations();
    const auto found = NamedDestinations->find(name);
    return found == NamedDestinations->end() ? nullptr : &found->second;
}

// The name tree under the catalog's /Names /Dests, and the older /Dests
// dictionary of the catalog; a name in both is taken from the tree.
void TExcisorRun::LoadNamedDestinations() {
    NamedDestinations.emplace();
    const TObjectRef catalog = ReadObject(Analyst.RootID());
    if (!catalog->Found) return;
    TObjectRef namesHolder;
    const TPdfValue* names = Resolve(catalog->Value.Find("/Names"), namesHolder);
    if (names != nullptr && names->IsDictionary()) {
        std::unordered_set<std::int32_t> seen;
        LoadNameTree(names->Find("/Dests"), 0, seen);
    }
    TObjectRef destsHolder;
    const TPdfValue* dests = Resolve(catalog->Value.Find("/Dests"), destsHolder);
    if (dests == nullptr || !dests->IsDictionary()) return;
    for (std::size_t i = 0; i < dests->Keys.size(); ++i)
        NamedDestinations->try_emplace(
            DecodeName(dests->Keys[i]).substr(1),
            TNamedDestination{TPdfValue::MakeName(dests->Keys[i]), dests->Items[i], false});
}

void TExcisorRun::LoadNameTree(const TPdfValue* node, int depth,
                               std::unordered_set<std::int32_t>& seen) {
    if (node == nullptr || depth > MaxDocumentDepth()) return;
    if (node->IsReference() && !seen.insert(node->Number).second) return;
    TObjectRef holder, namesHolder, kidsHolder;
    const TPdfValue* dictionary = Resolve(node, holder);
    if (dictionary == nullptr || !dictionary->IsDictionary()) return;
    const TPdfValue* pairs = Resolve(dictionary->Find("/Names"), namesHolder);
    if (pairs != nullptr && pairs->IsArray()) {
        for (std::size_t i = 0; i + 1 < pairs->Items.size(); i += 2) {
            const auto name = DestinationName(pairs->Items[i]);
            if (name)
                NamedDestinations->try_emplace(
                    *name, TNamedDestination{pairs->Items[i], pairs->Items[i + 1], true});
        }
    }
    const TPdfValue* kids = Resolve(dictionary->Find("/Kids"), kidsHolder);
    if (kids != nullptr && kids->IsArray())
        for (const TPdfValue& kid : kids->Items) LoadNameTree(&kid, depth + 1, seen);
}

// ---- Annotations ---------------------------------------------------------------

// The page's annotations without the links that lead to deleted pages and
// their pop-ups; none when nothing is left out. Notes what the carried ones
// use: appearance streams, and which are widgets.
std::optional<TPdfValue> TExcisorRun::FilterAnnotations(const TPdfValue& annotations,
                                                        const TResourcePlace* pageResources) {
    TObjectRef listHolder;
    const TPdfValue* list = Resolve(&annotations, listHolder);
    if (list == nullptr || !list->IsArray()) return std::nullopt;
    const std::vector<TPdfValue>& items = list->Items;
    std::vector<TObjectRef> holders(items.size());
    std::vector<const TPdfValue*> annotation(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) annotation[i] = Resolve(&items[i], holders[i]);
    auto isA = [&](std::size_t i, std::string_view subtype) {
        const TPdfValue* type = annotation[i] != nullptr && annotation[i]->IsDictionary()
                                    ? annotation[i]->Find("/Subtype")
                                    : nullptr;
        return type != nullptr && type->IsName(subtype);
    };
    std::unordered_set<std::int32_t> dropped;
    std::vector<bool> keep(items.size(), true);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!isA(i, "/Link") || TargetOfItem(*annotation[i]) != TTarget::Deleted) continue;
        keep[i] = false;
        if (items[i].IsReference()) dropped.insert(items[i].Number);
        const TPdfValue* popup = annotation[i]->Find("/Popup");
        if (popup != nullptr && popup->IsReference()) dropped.insert(popup->Number);
    }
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
        if (items[i].IsReference()) KeptAnnotations.insert(items[i].Number);
        if (annotation[i] == nullptr || !annotation[i]->IsDictionary()) continue;
        UseAppearances(*annotation[i], pageResources);
    }
    for (const std::int32_t n : dropped)
        if (Analyst.IsValidNumber(n) && KeptAnnotations.count(n) == 0) Roles[n] = TRole::Excluded;
    if (kept.Items.size() == items.size()) return std::nullopt;
    return kept;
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
    if (!Writer.PageBookmarks) outline = PlanOutline(dictionary);
    const std::optional<TPdfValue> labels = PlanPageLabels(dictionary);
    const std::optional<TPdfValue> form = PlanForm(dictionary);
    const std::optional<TPdfValue> openAction = PlanOpenAction(dictionary);
    if (outline) CatalogEntries.emplace_back("/Outlines", *outline);
    if (labels) CatalogEntries.emplace_back("/PageLabels", *labels);
    PlanNames(dictionary);
    if (form) CatalogEntries.emplace_back("/AcroForm", *form);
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
        resolved->IsDictionary() ? TargetOfAction(resolved) : TargetOf(*resolved, 0);
    if (target == TTarget::Deleted) return std::nullopt;
    return *action;
}

// ---- Outline -------------------------------------------------------------------

// The source's outline with the items that lead to deleted pages left out,
// each remaining item rewritten with its new neighbours and counts. Returns
// the root's reference, or none when no item remains.
std::optional<TPdfValue> TExcisorRun::PlanOutline(const TPdfValue& catalog) {
    const TPdfValue* root = catalog.Find("/Outlines");
    if (root == nullptr || !root->IsReference()) return std::nullopt;
    const TObjectRef rootObject = ReadObject(root->Number);
    if (!rootObject->Found || !rootObject->Value.IsDictionary()) return std::nullopt;
    std::unordered_set<std::int32_t> seen{root->Number};
    std::vector<TOutlineNode> items = PlanOutlineLevel(rootObject->Value.Find("/First"), 0, seen);
    if (items.empty()) return std::nullopt;
    TPdfValue dictionary = rootObject->Value;
    const std::int32_t visible = LinkOutlineLevel(items, root->Number);
    dictionary.Set("/First", Reference(items.front().Object));
    dictionary.Set("/Last", Reference(items.back().Object));
    if (visible > 0)
        dictionary.Set("/Count", TPdfValue::MakeAtom(std::to_string(visible)));
    else
        dictionary.Erase("/Count");
    Edited.insert_or_assign(root->Number, TEditedObject{std::move(dictionary)});
    return Reference(root->Number);
}

// The items of one level, from `first` along /Next, with the items below
// each; an item leading to a deleted page stays only for kept items below
// it, and then without a destination.
std::vector<TExcisorRun::TOutlineNode> TExcisorRun::PlanOutlineLevel(
    const TPdfValue* first, int depth, std::unordered_set<std::int32_t>& seen) {
    std::vector<TOutlineNode> level;
    TObjectRef current;
    for (const TPdfValue* next = first;
         next != nullptr && next->IsReference() && seen.insert(next->Number).second;) {
        const std::int32_t n = next->Number;
        current = ReadObject(n);
        if (!current->Found || !current->Value.IsDictionary()) break;
        TOutlineNode node{n, current->Value, {}};
        if (depth < MaxDocumentDepth())
            node.Children = PlanOutlineLevel(current->Value.Find("/First"), depth + 1, seen);
        const TTarget target = TargetOfItem(current->Value);
        if (target == TTarget::Deleted && node.Children.empty()) {
            if (Roles.Get(n) == TRole::None) Roles[n] = TRole::Excluded;
        } else {
            if (target == TTarget::Deleted) {
                node.Dictionary.Erase("/Dest");
                node.Dictionary.Erase("/A");
            }
            level.push_back(std::move(node));
        }
        next = current->Value.Find("/Next");
    }
    return level;
}

// Links the items of one level under `parent` and returns how many items
// the level shows when its parent is open.
std::int32_t TExcisorRun::LinkOutlineLevel(std::vector<TOutlineNode>& level, std::int32_t parent) {
    std::int32_t visible = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        TOutlineNode& node = level[i];
        TPdfValue& item = node.Dictionary;
        const TPdfValue* count = item.Find("/Count");
        const bool open = count != nullptr && count->Integer().value_or(0) > 0;
        const std::int32_t below = LinkOutlineLevel(node.Children, node.Object);
        item.Set("/Parent", Reference(parent));
        if (i > 0)
            item.Set("/Prev", Reference(level[i - 1].Object));
        else
            item.Erase("/Prev");
        if (i + 1 < level.size())
            item.Set("/Next", Reference(level[i + 1].Object));
        else
            item.Erase("/Next");
        if (node.Children.empty()) {
            item.Erase("/First");
            item.Erase("/Last");
            item.Erase("/Count");
        } else {
            item.Set("/First", Reference(node.Children.front().Object));
            item.Set("/Last", Reference(node.Children.back().Object));
            item.Set("/Count", TPdfValue::MakeAtom(std::to_string(open ? below : -below)));
        }
        item.Erase("/SE");  // the structure tree is not carried
        visible += 1 + (open ? below : 0);
        Edited.insert_or_assign(node.Object, TEditedObject{std::move(item)});
    }
    return visible;
}

// ---- Page labels ---------------------------------------------------------------

// Labels for the kept pages that read as the source's: a new range wherever
// the next kept page does not continue the previous one's numbering.
std::optional<TPdfValue> TExcisorRun::PlanPageLabels(const TPdfValue& catalog) {
    std::vector<std::pair<std::int32_t, TPdfValue>> ranges;
    std::unordered_set<std::int32_t> seen;
    LoadNumberTree(catalog.Find("/PageLabels"), 0, seen, ranges);
    if (ranges.empty()) return std::nullopt;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TPdfValue numbers = TPdfValue::MakeArray();
    std::string lastStyle, lastPrefix;
    std::int64_t lastValue = 0;
    for (std::size_t m = 0; m < KeptPageNumbers.size(); ++m) {
        const std::int32_t index = KeptPageNumbers[m] - 1;
        const auto range =
            std::upper_bound(ranges.begin(), ranges.end(), index,
                             [](std::int32_t i, const auto& entry) { return i < entry.first; });
        std::string style = "/D", prefix;
        std::int64_t value = index + 1;
        if (range != ranges.begin()) {
            TObjectRef holder;
            const TPdfValue* label = Resolve(&std::prev(range)->second, holder);
            const TPdfValue* s = label != nullptr ? label->Find("/S") : nullptr;
            const TPdfValue* p = label != nullptr ? label->Find("/P") : nullptr;
            const TPdfValue* st = label != nullptr ? label->Find("/St") : nullptr;
            style = s != nullptr && s->Is(TPdfKind::Name) ? s->Text : "";
            prefix = p != nullptr && p->Is(TPdfKind::String) ? p->Text : "";
            value =
                (st != nullptr ? st->Integer().value_or(1) : 1) + index - std::prev(range)->first;
        }
        if (m > 0 && style == lastStyle && prefix == lastPrefix && value == lastValue + 1) {
            lastValue = value;
            continue;
        }
        TPdfValue label = TPdfValue::MakeDictionary();
        if (!style.empty()) label.Set("/S", TPdfValue::MakeName(style));
        if (!prefix.empty()) label.Set("/P", TPdfValue::MakeString(prefix));
        if (value != 1) label.Set("/St", TPdfValue::MakeAtom(std::to_string(value)));
        numbers.Items.push_back(TPdfValue::MakeAtom(std::to_string(m)));
        numbers.Items.push_back(std::move(label));
        lastStyle = style;
        lastPrefix = prefix;
        lastValue = value;
    }
    TPdfValue tree = TPdfValue::MakeDictionary();
    tree.Set("/Nums", std::move(numbers));
    return tree;
}

void TExcisorRun::LoadNumberTree(const TPdfValue* node, int depth,
                                 std::unordered_set<std::int32_t>& seen,
                                 std::vector<std::pair<std::int32_t, TPdfValue>>& entries) {
    if (node == nullptr || depth > MaxDocumentDepth()) return;
    if (node->IsReference() && !seen.insert(node->Number).second) return;
    TObjectRef holder, numsHolder, kidsHolder;
    const TPdfValue* dictionary = Resolve(node, holder);
    if (dictionary == nullptr || !dictionary->IsDictionary()) return;
    const TPdfValue* nums = Resolve(dictionary->Find("/Nums"), numsHolder);
    if (nums != nullptr && nums->IsArray())
        for (std::size_t i = 0; i + 1 < nums->Items.size(); i += 2)
            if (const auto key = nums->Items[i].Integer())
                entries.emplace_back(*key, nums->Items[i + 1]);
    const TPdfValue* kids = Resolve(dictionary->Find("/Kids"), kidsHolder);
    if (kids != nullptr && kids->IsArray())
        for (const TPdfValue& kid : kids->Items) LoadNumberTree(&kid, depth + 1, seen, entries);
}

// ---- Forms ---------------------------------------------------------------------

// The form with the fields that have a widget on a kept page, each field's
// /Kids pruned the same way, /CO pruned, /XFA dropped (it describes the
// whole document and would override the pruned form). None when no field
// remains.
std::optional<TPdfValue> TExcisorRun::PlanForm(const TPdfValue& catalog) {
    TObjectRef holder, fieldsHolder, orderHolder;
    const TPdfValue* form = Resolve(catalog.Find("/AcroForm"), holder);
    if (form == nullptr || !form->IsDictionary()) return std::nullopt;
    const TPdfValue* fields = Resolve(form->Find("/Fields"), fieldsHolder);
    if (fields == nullptr || !fields->IsArray()) return std::nullopt;
    TPdfValue keptFields = TPdfValue::MakeArray();
    std::unordered_set<std::int32_t> visiting;
    for (const TPdfValue& field : fields->Items)
        if (field.IsReference() && PlanField(field.Number, 0, visiting))
            keptFields.Items.push_back(field);
    if (keptFields.Items.empty()) return std::nullopt;
    TPdfValue result = *form;
    result.Set("/Fields", std::move(keptFields));
    result.Erase("/XFA");
    if (const TPdfValue* order = Resolve(form->Find("/CO"), orderHolder);
        order && order->IsArray()) {
        TPdfValue keptOrder = TPdfValue::MakeArray();
        for (const TPdfValue& field : order->Items)
            if (field.IsReference() && KeptFields.count(field.Number) != 0)
                keptOrder.Items.push_back(field);
        result.Set("/CO", std::move(keptOrder));
    }
    if (const TPdfValue* resources = form->Find("/DR")) UseWholeResources(*resources);
    return result;
}

// True when field n has a widget on a kept page, itself or below it. A
// field whose /Kids lose entries is written with the kept ones; a field
// that is left out is never followed.
bool TExcisorRun::PlanField(std::int32_t n, int depth, std::unordered_set<std::int32_t>& visiting) {
    if (depth > MaxDocumentDepth() || !visiting.insert(n).second) return KeptFields.count(n) != 0;
    const TObjectRef field = ReadObject(n);
    if (!field->Found || !field->Value.IsDictionary()) return false;
    bool keep = KeptAnnotations.count(n) != 0;
    TObjectRef kidsHolder;
    const TPdfValue* kids = Resolve(field->Value.Find("/Kids"), kidsHolder);
    TPdfValue keptKids = TPdfValue::MakeArray();
    bool changed = false;
    if (kids != nullptr && kids->IsArray()) {
        for (const TPdfValue& kid : kids->Items) {
            if (kid.IsReference() && PlanField(kid.Number, depth + 1, visiting)) {
                keptKids.Items.push_back(kid);
                keep = true;
            } else {
                changed = true;
            }
        }
    }
    if (!keep) {
        if (Roles.Get(n) == TRole::None) Roles[n] = TRole::Excluded;
        return false;
    }
    KeptFields.insert(n);
    if (changed) {
        TPdfValue edited = field->Value;
        edited.Set("/Kids", std::move(keptKids));
        Edited.insert_or_assign(n, TEditedObject{std::move(edited)});
    }
    return true;
}

// ---- Names ---------------------------------------------------------------------

// Every named destination that leads to a kept page, whether or not
// anything carried uses it: links from outside (a "file.pdf#name" address,
// another document's GoToR action) name them too. They go in a name tree of
// one node, sorted as name trees are (or the catalog's older /Dests
// dictionary, where the source had them), beside the embedded files and
// the document's scripts.
void TExcisorRun::PlanNames(const TPdfValue& catalog) {
    if (!NamedDestinations) LoadNamedDestinations();
    using TEntry = std::pair<const std::string, TNamedDestination>;
    std::vector<const TEntry*> sorted;
    sorted.reserve(NamedDestinations->size());
    for (const TEntry& entry : *NamedDestinations) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const TEntry* a, const TEntry* b) { return a->first < b->first; });
    TPdfValue tree = TPdfValue::MakeArray();
    TPdfValue dictionary = TPdfValue::MakeDictionary();
    for (const TEntry* entry : sorted) {
        const TNamedDestination* named = &entry->second;
        if (TargetOf(named->Value, 0) != TTarget::Kept) continue;
        if (named->InTree) {
            tree.Items.push_back(named->Key);
            tree.Items.push_back(named->Value);
        } else {
            dictionary.Keys.push_back(named->Key.Text);
            dictionary.Items.push_back(named->Value);
        }
    }
    TPdfValue names = TPdfValue::MakeDictionary();
    if (!tree.Items.empty()) {
        TPdfValue dests = TPdfValue::MakeDictionary();
        dests.Set("/Names", std::move(tree));
        names.Set("/Dests", std::move(dests));
    }
    TObjectRef holder;
    const TPdfValue* source = Resolve(catalog.Find("/Names"), holder);
    // Scripts go whole: form calculations call the functions they define.
    for (const std::string_view key : {"/EmbeddedFiles", "/JavaScript"})
        if (const TPdfValue* value = source != nullptr ? source->Find(key) : nullptr)
            names.Set(key, *value);
    if (!names.Items.empty()) CatalogEntries.emplace_back("/Names", std::move(names));
    if (!dictionary.Items.empty()) CatalogEntries.emplace_back("/Dests", std::move(dictionary));
}
