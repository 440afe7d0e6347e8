// Which entries of the resource dictionaries the kept pages use, read from
// the operators of their content streams and of everything those streams
// draw (form XObjects, tiling patterns, Type 3 glyphs, soft masks), and of
// the appearance streams of the annotations carried (with their page's
// resources when they have none). Default colour spaces are always in use.
// A dictionary that kept pages share is written with the union of what they
// use; nothing that no kept page uses is written. A stream that cannot be
// read keeps the resources it would draw with whole.

#include "writer/ResourceUse.h"
#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

constexpr TResourceCategory kCategories[] = {
    TResourceCategory::XObject,    TResourceCategory::Font,    TResourceCategory::ExtGState,
    TResourceCategory::ColorSpace, TResourceCategory::Pattern, TResourceCategory::Shading,
    TResourceCategory::Properties};

// Colour spaces that device colours and images use without naming them:
// present in a resource dictionary, they are always in use.
constexpr std::string_view kDefaultColorSpaces[] = {"/DefaultRGB", "/DefaultCMYK", "/DefaultGray"};

std::string JoinedPath(const std::vector<std::string>& path) {
    std::string joined;
    for (const std::string& step : path) {
        joined.push_back('\x01');
        joined += step;
    }
    return joined;
}

std::string PlaceKey(std::int32_t object, const std::vector<std::string>& path) {
    return std::to_string(object) + JoinedPath(path);
}

// What makes a scan of object n's content stream unique: the object and,
// when it takes its resources from outside (`path` in `object`), where from.
std::string ScanContext(std::string_view kind, std::int32_t n, const std::vector<std::string>* path,
                        std::int32_t object) {
    std::string context(kind);
    context.append(std::to_string(n));
    if (path != nullptr) {
        context.push_back('@');
        context.append(PlaceKey(object, *path));
    }
    return context;
}

}  // namespace

// Returns the page's resources as a place, for what else draws with them.
std::optional<TResourcePlace> TResourceUse::UsePageResources(const TParsedObject& page,
                                                             const TPdfValue* resources,
                                                             std::int32_t owner) {
    if (resources == nullptr) return std::nullopt;
    auto place = PlaceOf(*resources, owner, {"/Resources"});
    if (!place) return std::nullopt;
    if (DrawnAlready(*place)) {
        UseResources(*place, nullptr, 0);
        return place;
    }
    const TPdfValue* contents = page.Value.Find("/Contents");
    std::optional<std::string> content;
    if (contents != nullptr && (contents->IsReference() || contents->IsArray()))
        content = PageContent(*contents);
    else
        content.emplace();  // a page without contents draws nothing
    if (!content) ++UnreadableContents_;
    UseResources(*place, content ? &*content : nullptr, 0);
    return place;
}

// The page's content streams joined in order; none when one of them cannot
// be read.
std::optional<std::string> TResourceUse::PageContent(const TPdfValue& contents) {
    try {
        return JoinedContent(contents);
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> TResourceUse::JoinedContent(const TPdfValue& contents) {
    std::vector<std::int32_t> streams;
    if (contents.IsReference()) {
        const TParsedObject object = ParseObject(contents.Number);
        if (object.HasStream) return Source_.DecodedStream(object);
        if (!object.Value.IsArray()) return std::nullopt;
        for (const TPdfValue& item : object.Value.Items)
            if (item.IsReference()) streams.push_back(item.Number);
    } else {
        for (const TPdfValue& item : contents.Items)
            if (item.IsReference()) streams.push_back(item.Number);
    }
    std::string joined;
    for (const std::int32_t n : streams) {
        const TParsedObject object = ParseObject(n);
        if (!object.HasStream) return std::nullopt;
        const auto data = Source_.DecodedStream(object);
        if (!data) return std::nullopt;
        joined += *data;
        joined.push_back('\n');
    }
    return joined;
}

// True when every entry of the place names an object that a kept page is
// known to draw, and drawing it depends on nothing else: fonts (Type 3 ones
// only with resources of their own), colour spaces, shadings and property
// lists. The page's content then adds nothing to what is written, and is
// not read: the dictionary is kept as it is. Producers that give every page
// a dictionary of its own naming one shared font save a content stream
// inflated per page.
bool TResourceUse::DrawnAlready(const TResourcePlace& place) {
    bool any = false;
    for (const TPdfValue& entry : place.Dictionary->Items) {
        const std::string_view key = entry.Key;
        const bool independent = NameEquals(key, "/Font") || NameEquals(key, "/ColorSpace") ||
                                 NameEquals(key, "/Shading") || NameEquals(key, "/Properties");
        const bool category = independent || NameEquals(key, "/XObject") ||
                              NameEquals(key, "/Pattern") || NameEquals(key, "/ExtGState");
        if (!category) continue;
        if (!independent) return false;
        TParsedRef holder;
        const TPdfValue* dictionary = Resolve(&entry, holder);
        if (dictionary == nullptr || !dictionary->IsDictionary()) continue;
        for (const TPdfValue& named : dictionary->Items) {
            if (!named.IsReference() || DrawnObjects_.count(named.Number) == 0) return false;
            any = true;
        }
    }
    return any;
}

std::optional<TResourcePlace> TResourceUse::PlaceOf(const TPdfValue& value, std::int32_t owner,
                                                    std::vector<std::string> path) {
    TResourcePlace place;
    if (value.IsReference()) {
        place.Holder = ReadObject(value.Number);
        if (!place.Holder->Found || !place.Holder->Value.IsDictionary()) return std::nullopt;
        place.Dictionary = &place.Holder->Value;
        place.Object = value.Number;
        return place;
    }
    if (!value.IsDictionary()) return std::nullopt;
    place.Dictionary = &value;
    place.Object = owner;
    place.Path = std::move(path);
    return place;
}

// Records the names `content` uses in each category dictionary of the place
// (every name when `content` is none) and reads what those names draw.
void TResourceUse::UseResources(const TResourcePlace& place, const std::string* content,
                                int depth) {
    TUsedNames used;
    if (content != nullptr && !ScanContentResources(*content, used)) {
        ++UnreadableContents_;
        content = nullptr;
    }
    // Without content every name counts as used.
    if (content != nullptr)
        for (const std::string_view name : kDefaultColorSpaces)
            used[TResourceCategory::ColorSpace].emplace(name);
    for (const TResourceCategory category : kCategories) {
        const std::string_view key = ResourceCategoryKey(category);
        const TPdfValue* entry = place.Dictionary->Find(key);
        if (entry == nullptr) continue;
        TParsedRef holder;
        const TPdfValue* dictionary = Resolve(entry, holder);
        if (dictionary == nullptr || !dictionary->IsDictionary()) continue;
        std::int32_t object = entry->Number;
        std::vector<std::string> path;
        if (!entry->IsReference()) {
            object = place.Object;
            path = place.Path;
            path.emplace_back(key);
        }
        TUsage& usage = Usages_[TPlaceKey{object, JoinedPath(path)}];
        if (usage.Object == -1 && usage.Path.empty()) {
            usage.Object = object;
            usage.Path = path;
            // A key given twice keeps the count above what can be used: the
            // dictionary is then looked at again, which is merely slower.
            usage.KeyCount = dictionary->Items.size();
        }
        const std::unordered_set<std::string>* names =
            content != nullptr ? &used[category] : nullptr;
        if (names == nullptr) {
            usage.All = true;
        } else {
            for (const std::string& name : *names) {
                const TPdfValue* named = dictionary->Find(name);
                if (named == nullptr) continue;
                usage.Names.insert(name);
                if (named->IsReference() && DrawsIndependently(category, named->Number))
                    DrawnObjects_.insert(named->Number);
            }
        }
        UseNamedObjects(place, category, *dictionary, names, depth);
    }
}

// Whether what a name of the category draws depends only on the object it
// names (see DrawnAlready).
bool TResourceUse::DrawsIndependently(TResourceCategory category, std::int32_t n) {
    if (category == TResourceCategory::ColorSpace || category == TResourceCategory::Shading ||
        category == TResourceCategory::Properties)
        return true;
    if (category != TResourceCategory::Font) return false;
    const TParsedRef font = ReadObject(n);
    if (!font->Found || !font->Value.IsDictionary()) return false;
    const TPdfValue* subtype = font->Value.Find("/Subtype");
    return subtype == nullptr || !subtype->IsName("/Type3") ||
           font->Value.Find("/Resources") != nullptr;
}

void TResourceUse::UseNamedObjects(const TResourcePlace& place, TResourceCategory category,
                                   const TPdfValue& dictionary,
                                   const std::unordered_set<std::string>* names, int depth) {
    if (depth >= ReadLimits().MaxFormNesting) return;
    for (const TPdfValue& value : dictionary.Items) {
        if (names != nullptr && names->count(DecodeName(value.Key)) == 0) continue;
        switch (category) {
            case TResourceCategory::XObject:
            case TResourceCategory::Pattern:
                if (value.IsReference()) UseForm(value.Number, &place, depth + 1);
                break;
            case TResourceCategory::Font:
                if (value.IsReference()) UseType3Font(value.Number, &place, depth + 1);
                break;
            case TResourceCategory::ExtGState:
                UseGraphicsState(value, &place, depth + 1);
                break;
            default:
                break;
        }
    }
}

// Where form or Type 3 font n finds its resources: its own (kept in
// `ownPlace`), or those of whoever draws it (`outer`). Null when it has
// neither, or when it was read with these already (`kind` tells forms from
// fonts of the same number apart).
const TResourcePlace* TResourceUse::DrawingPlace(const TPdfValue& dictionary, std::int32_t n,
                                                 const TResourcePlace* outer, std::string_view kind,
                                                 std::optional<TResourcePlace>& ownPlace) {
    if (const TPdfValue* own = dictionary.Find("/Resources"))
        ownPlace = PlaceOf(*own, n, {"/Resources"});
    const TResourcePlace* place = ownPlace ? &*ownPlace : outer;
    if (place == nullptr) return nullptr;
    const std::string context =
        ScanContext(kind, n, ownPlace ? nullptr : &place->Path, place->Object);
    return ScannedForms_.insert(context).second ? place : nullptr;
}

// A form XObject or tiling pattern: its content with its own resources, or
// with those of whoever draws it when it has none.
void TResourceUse::UseForm(std::int32_t form, const TResourcePlace* outer, int depth) {
    const TParsedRef object = ReadObject(form);
    if (!object->Found || !object->HasStream) return;
    const TPdfValue& dictionary = object->Value;
    if (const TPdfValue* subtype = dictionary.Find("/Subtype");
        subtype && !subtype->IsName("/Form"))
        return;  // an image
    if (const TPdfValue* type = dictionary.Find("/PatternType"); type && type->Integer() != 1)
        return;  // a shading pattern draws nothing of its own
    std::optional<TResourcePlace> ownPlace;
    const TResourcePlace* place = DrawingPlace(dictionary, form, outer, "", ownPlace);
    if (place == nullptr) return;
    const auto content = Source_.DecodedStream(*object);
    if (!content) ++UnreadableContents_;
    UseResources(*place, content ? &*content : nullptr, depth);
}

// A Type 3 font: the glyph procedures, all of them, since which glyphs the
// text shows is not followed.
void TResourceUse::UseType3Font(std::int32_t font, const TResourcePlace* outer, int depth) {
    const TParsedRef object = ReadObject(font);
    if (!object->Found || !object->Value.IsDictionary()) return;
    const TPdfValue& dictionary = object->Value;
    const TPdfValue* subtype = dictionary.Find("/Subtype");
    if (subtype == nullptr || !subtype->IsName("/Type3")) return;
    std::optional<TResourcePlace> ownPlace;
    const TResourcePlace* place = DrawingPlace(dictionary, font, outer, "T", ownPlace);
    if (place == nullptr) return;
    TParsedRef holder;
    const TPdfValue* procedures = Resolve(dictionary.Find("/CharProcs"), holder);
    std::optional<std::string> content = std::string();
    if (procedures != nullptr && procedures->IsDictionary()) {
        for (const TPdfValue& glyph : procedures->Items) {
            if (!glyph.IsReference()) continue;
            const TParsedObject stream = ParseObject(glyph.Number);
            const auto data = stream.HasStream ? Source_.DecodedStream(stream) : std::nullopt;
            if (!data) {
                content.reset();
                break;
            }
            *content += *data;
            content->push_back('\n');
        }
    }
    if (!content) ++UnreadableContents_;
    UseResources(*place, content ? &*content : nullptr, depth);
}

// A graphics state draws through the group of its soft mask.
void TResourceUse::UseGraphicsState(const TPdfValue& state, const TResourcePlace* outer,
                                    int depth) {
    TParsedRef stateHolder, maskHolder;
    const TPdfValue* dictionary = Resolve(&state, stateHolder);
    if (dictionary == nullptr || !dictionary->IsDictionary()) return;
    const TPdfValue* mask = Resolve(dictionary->Find("/SMask"), maskHolder);
    if (mask == nullptr || !mask->IsDictionary()) return;
    const TPdfValue* group = mask->Find("/G");
    if (group != nullptr && group->IsReference()) UseForm(group->Number, outer, depth);
}

// The normal, rollover and down appearances, each a form or a dictionary
// of forms by state. An appearance without resources of its own draws with
// its page's, as viewers render it.
void TResourceUse::UseAppearances(const TPdfValue& annotation,
                                  const TResourcePlace* pageResources) {
    TParsedRef holder;
    const TPdfValue* appearances = Resolve(annotation.Find("/AP"), holder);
    if (appearances == nullptr || !appearances->IsDictionary()) return;
    for (const std::string_view key : {"/N", "/R", "/D"}) {
        const TPdfValue* entry = appearances->Find(key);
        if (entry == nullptr) continue;
        TParsedRef entryHolder;
        const TPdfValue* resolved = Resolve(entry, entryHolder);
        if (resolved == nullptr) continue;
        if (entry->IsReference() && entryHolder->HasStream) {
            UseForm(entry->Number, pageResources, 0);
            continue;
        }
        if (!resolved->IsDictionary()) continue;
        for (const TPdfValue& state : resolved->Items)
            if (state.IsReference()) UseForm(state.Number, pageResources, 0);
    }
}

// Resources that are used as a whole (a form's default resources): every
// entry of their category dictionaries stays.
void TResourceUse::UseWholeResources(const TPdfValue& value) {
    const auto place = PlaceOf(value, -1, {});
    if (place) UseResources(*place, nullptr, 0);
}

// Turns the usage into pruning: each category dictionary that holds a name
// nothing kept uses gets a plan. Objects copied as a whole get their
// changed value now; inline dictionaries of pages and page-tree nodes are
// pruned as their pages are written.
std::vector<std::pair<std::int32_t, TEditedObject>> TResourceUse::BuildPrunedObjects() {
    for (const auto& [key, usage] : Usages_) {
        if (usage.All || usage.Object < 0 || usage.Names.size() >= usage.KeyCount) continue;
        TParsedRef holder = ReadObject(usage.Object);
        const TPdfValue* dictionary = holder->Found ? &holder->Value : nullptr;
        for (const std::string& step : usage.Path)
            if (dictionary != nullptr) dictionary = dictionary->Find(step);
        if (dictionary == nullptr || !dictionary->IsDictionary()) continue;
        bool prunes = false;
        for (const TPdfValue& item : dictionary->Items)
            prunes = prunes || usage.Names.count(DecodeName(item.Key)) == 0;
        if (prunes) PrunePlans_[usage.Object].push_back(TPrunePlan{usage.Path, &usage.Names});
    }
    std::vector<std::pair<std::int32_t, TEditedObject>> edits;
    for (const auto& [object, plans] : PrunePlans_) {
        const TRole role = Roles_.Get(object);
        if (role == TRole::KeptPage || role == TRole::TreeNode) continue;
        const TParsedObject source = ParseObject(object);
        if (!source.Found) continue;
        TEditedObject edited{source.Value, source.HasStream, source.DataStart, source.DataLength,
                             source.Generation};
        ApplyPlans(object, {}, edited.Value);
        if (edited.HasStream)
            edited.Value.Set("/Length", TPdfValue::MakeAtom(std::to_string(edited.DataLength)));
        edits.emplace_back(object, std::move(edited));
    }
    return edits;
}

// Applies the plans of `object` that lie under `prefix` to `value`, the
// value found at that prefix. True when anything was removed.
bool TResourceUse::ApplyPlans(std::int32_t object, const std::vector<std::string>& prefix,
                              TPdfValue& value) const {
    const auto plans = PrunePlans_.find(object);
    if (plans == PrunePlans_.end()) return false;
    bool changed = false;
    for (const TPrunePlan& plan : plans->second) {
        if (plan.Path.size() < prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), plan.Path.begin()))
            continue;
        TPdfValue* target = &value;
        for (std::size_t i = prefix.size(); i < plan.Path.size() && target != nullptr; ++i)
            target = target->Find(plan.Path[i]);
        if (target == nullptr || !target->IsDictionary()) continue;
        for (std::size_t i = target->Items.size(); i-- > 0;) {
            if (plan.Names->count(DecodeName(target->Items[i].Key)) != 0) continue;
            target->Items.erase(target->Items.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    return changed;
}

// The resources of a page whose dictionary lies inline in the page or in a
// node above it, when something of it is pruned.
std::optional<TPdfValue> TResourceUse::PrunedResources(std::int32_t owner,
                                                       std::string_view text) const {
    if (owner < 0 || PrunePlans_.count(owner) == 0) return std::nullopt;
    TPdfValue value;
    TPdfParser parser(text);
    if (parser.Next(value) != TPdfParser::TStep::Value) return std::nullopt;
    if (!ApplyPlans(owner, {"/Resources"}, value)) return std::nullopt;
    return value;
}
