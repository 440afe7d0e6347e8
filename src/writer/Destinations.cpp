// Where destinations lead, the named destinations of the source, and the
// names the output carries: every named destination that leads to a kept
// page, whether or not anything carried uses it, since links from outside
// (a "file.pdf#name" address, another document's GoToR action) name them
// too.

#include <algorithm>

#include "writer/Planning.h"

namespace {

// The bytes a destination name stands for: a name's without its slash, a
// string's decoded.
std::optional<std::string> DestinationName(const TPdfValue& value) {
    if (value.Is(TPdfKind::Name)) return DecodeName(value.Text).substr(1);
    if (value.Is(TPdfKind::String)) return DecodeStringBytes(value.Text);
    return std::nullopt;
}

}  // namespace

// An explicit destination names the page object first; a destination
// dictionary holds one under /D; a name or string is looked up among the
// named destinations.
TTarget TDestinations::Of(const TPdfValue& destination, int depth) {
    if (depth > 4) return TTarget::None;
    TParsedRef holder;
    const TPdfValue* value = Source_.Resolve(&destination, holder);
    if (value == nullptr) return TTarget::None;
    if (const auto name = DestinationName(*value)) {
        const auto& named = Named();
        const auto found = named.find(*name);
        return found != named.end() ? Of(found->second.Value, depth + 1) : TTarget::None;
    }
    if (value->IsDictionary()) {
        const TPdfValue* inner = value->Find("/D");
        return inner != nullptr ? Of(*inner, depth + 1) : TTarget::None;
    }
    if (!value->IsArray() || value->Items.empty() || !value->Items[0].IsReference())
        return TTarget::None;
    switch (Roles_.Get(value->Items[0].Number)) {
        case TRole::KeptPage:
            return TTarget::Kept;
        case TRole::DeletedPage:
            return TTarget::Deleted;
        default:
            return TTarget::None;
    }
}

TTarget TDestinations::OfAction(const TPdfValue* action) {
    TParsedRef holder;
    const TPdfValue* resolved = Source_.Resolve(action, holder);
    if (resolved == nullptr || !resolved->IsDictionary()) return TTarget::None;
    const TPdfValue* type = resolved->Find("/S");
    const TPdfValue* destination = resolved->Find("/D");
    if (type == nullptr || !type->IsName("/GoTo") || destination == nullptr) return TTarget::None;
    return Of(*destination);
}

TTarget TDestinations::OfItem(const TPdfValue& dictionary) {
    if (const TPdfValue* destination = dictionary.Find("/Dest")) return Of(*destination);
    return OfAction(dictionary.Find("/A"));
}

const std::unordered_map<std::string, TDestinations::TNamed>& TDestinations::Named() {
    if (!Named_) LoadNamed();
    return *Named_;
}

// The name tree under the catalog's /Names /Dests, and the older /Dests
// dictionary of the catalog; a name in both is taken from the tree.
void TDestinations::LoadNamed() {
    Named_.emplace();
    const TParsedRef catalog = Source_.Read(Source_.Analyst().RootID());
    if (!catalog->Found) return;
    TParsedRef namesHolder;
    const TPdfValue* names = Source_.Resolve(catalog->Value.Find("/Names"), namesHolder);
    if (names != nullptr && names->IsDictionary()) {
        ForEachTreeEntry(Source_, names->Find("/Dests"), "/Names",
                         [this](const TPdfValue& key, const TPdfValue& value) {
                             if (const auto name = DestinationName(key))
                                 Named_->try_emplace(*name, TNamed{key, value, true});
                         });
    }
    TParsedRef destsHolder;
    const TPdfValue* dests = Source_.Resolve(catalog->Value.Find("/Dests"), destsHolder);
    if (dests == nullptr || !dests->IsDictionary()) return;
    for (const TPdfValue& entry : dests->Items)
        Named_->try_emplace(DecodeName(entry.Key).substr(1),
                            TNamed{TPdfValue::MakeName(entry.Key), entry, false});
}

// The kept names go in a name tree of one node, sorted as name trees are
// (or the catalog's older /Dests dictionary, where the source had them),
// beside the embedded files and the document's scripts.
std::vector<std::pair<std::string, TPdfValue>> PlanNames(TSourceReader& source,
                                                         TDestinations& destinations,
                                                         const TPdfValue& catalog) {
    using TEntry = std::pair<const std::string, TDestinations::TNamed>;
    std::vector<const TEntry*> sorted;
    for (const TEntry& entry : destinations.Named()) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const TEntry* a, const TEntry* b) { return a->first < b->first; });
    TPdfValue tree = TPdfValue::MakeArray();
    TPdfValue dictionary = TPdfValue::MakeDictionary();
    for (const TEntry* entry : sorted) {
        const TDestinations::TNamed& named = entry->second;
        if (destinations.Of(named.Value) != TTarget::Kept) continue;
        if (named.InTree) {
            tree.Items.push_back(named.Key);
            tree.Items.push_back(named.Value);
        } else {
            dictionary.Items.push_back(named.Value);
            dictionary.Items.back().Key = named.Key.Text;
        }
    }
    TPdfValue names = TPdfValue::MakeDictionary();
    if (!tree.Items.empty()) {
        TPdfValue dests = TPdfValue::MakeDictionary();
        dests.Set("/Names", std::move(tree));
        names.Set("/Dests", std::move(dests));
    }
    TParsedRef holder;
    const TPdfValue* sourceNames = source.Resolve(catalog.Find("/Names"), holder);
    // Scripts go whole: form calculations call the functions they define.
    for (const std::string_view key : {"/EmbeddedFiles", "/JavaScript"})
        if (const TPdfValue* value = sourceNames != nullptr ? sourceNames->Find(key) : nullptr)
            names.Set(key, *value);
    std::vector<std::pair<std::string, TPdfValue>> entries;
    if (!names.Items.empty()) entries.emplace_back("/Names", std::move(names));
    if (!dictionary.Items.empty()) entries.emplace_back("/Dests", std::move(dictionary));
    return entries;
}
