// One new page object per kept page. Only the page dictionary's own
// top-level keys count; /MediaBox, /CropBox, /Resources and /Rotate are
// inherited through /Parent where the page lacks them. A value of the wrong
// kind (null, a number where a dictionary belongs) counts as absent.

#include <string>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Lists.h"
#include "records/PDFTypes.h"
#include "writer/ExcisorRun.h"

namespace {

constexpr std::string_view kInheritableKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// Keys the page writer writes itself; keys of what is not carried: the
// structure tree (/StructParents) and article threads (/B); and the keys of
// a page-tree node that is read as a page because all its kids lead back up
// the tree (written, they would make the output's tree loop).
constexpr std::string_view kOwnKeys[] = {"/Type",     "/Parent", "/MediaBox",      "/Resources",
                                         "/Contents", "/Rotate", "/StructParents", "/B",
                                         "/Kids",     "/Count"};

bool IsOwnKey(std::string_view raw) {
    for (const std::string_view own : kOwnKeys)
        if (NameEquals(raw, own)) return true;
    return false;
}

bool IsUsable(TPdfKind kind, std::string_view key) {
    if (kind == TPdfKind::Reference) return true;
    if (key == "/Resources") return kind == TPdfKind::Dictionary;
    if (key == "/Rotate") return kind == TPdfKind::Atom;
    return kind == TPdfKind::Array;  // the boxes
}

}  // namespace

std::vector<std::int32_t> TExcisorRun::KeptPageList(const TKeptPages& keptPageNumbers) {
    TStringList pages;
    Analyst.GetPageList(&pages);
    std::vector<std::int32_t> kept;
    auto next = keptPageNumbers.begin();
    for (std::int32_t i = 0; i < Analyst.PageCount(); ++i) {
        const std::int32_t d = i + 1;
        const std::int32_t page = TokenToIntDef(ItemAt(pages, i), -1);
        while (next != keptPageNumbers.end() && *next < d) ++next;
        if (next == keptPageNumbers.end() || *next != d) {
            DeletedPages.push_back(page);
            continue;
        }
        kept.push_back(page);
        KeptPageNumbers.push_back(d);
    }
    return kept;
}

// Pages of the deleted range, the page-tree nodes above every page and the
// catalog are never copied as objects: a reference to one of them is written
// as null, or, for a kept page, as its new page object.
void TExcisorRun::MarkRoles(const std::vector<std::int32_t>& keptPages) {
    auto mark = [this](std::int32_t n, TRole role) {
        if (Analyst.IsValidNumber(n)) Roles[n] = role;
    };
    for (const std::int32_t page : DeletedPages) mark(page, TRole::DeletedPage);
    for (const std::int32_t page : keptPages) mark(page, TRole::KeptPage);
    mark(Analyst.RootID(), TRole::TreeNode);
    mark(Analyst.FirstPagesID(), TRole::TreeNode);
    for (const std::int32_t page : DeletedPages) {
        try {
            const TSourceObject object = ParseObject(page);
            const TPdfValue* parent = object.Value.Find("/Parent");
            if (parent != nullptr && parent->IsReference()) MarkAncestors(parent->Number);
        } catch (const EReadError&) {
        }
    }
}

// A page-tree node read once: its parent and the values it gives its pages.
TExcisorRun::TNodeInfo& TExcisorRun::NodeInfo(std::int32_t n) {
    const auto known = Nodes.find(n);
    if (known != Nodes.end()) return known->second;
    TNodeInfo info;
    TSourceObject node = ParseObject(n);
    if (const TPdfValue* parent = node.Value.Find("/Parent"); parent && parent->IsReference())
        info.Parent = parent->Number;
    for (std::size_t k = 0; k < kInheritableCount; ++k)
        info.Own[k] = OwnValue(node, n, static_cast<TInheritable>(k));
    if (node.Value.Find("/Kids") != nullptr && Roles.Get(n) == TRole::None)
        Roles[n] = TRole::TreeNode;
    return Nodes.emplace(n, std::move(info)).first->second;
}

// Meets every node above a page, so that none is ever copied. Each node is
// walked up from once.
void TExcisorRun::MarkAncestors(std::int32_t node) {
    while (Analyst.HasObjectData(node)) {
        TNodeInfo& info = NodeInfo(node);
        if (info.AncestorsMet) return;
        info.AncestorsMet = true;
        node = info.Parent;
    }
}

// The object's own value of the key, taken out of its parse.
std::optional<TExcisorRun::TPageValue> TExcisorRun::OwnValue(TSourceObject& page, std::int32_t n,
                                                             TInheritable key) {
    const std::string_view name = kInheritableKeys[static_cast<std::size_t>(key)];
    TPdfValue* value = page.Value.Find(name);
    if (value == nullptr || !IsUsable(value->Kind, name)) return std::nullopt;
    TPageValue found;
    found.Owner = n;
    found.Raw = page.Raw(*value);
    found.Lead = page.Text.substr(value->Lead, value->Start - value->Lead);
    found.Splices = SplicesOf(*value, page.Text, value->Start, value->End, Emit.EncryptsStrings());
    found.Value = std::move(*value);
    value->Key = found.Value.Key;  // the entry stays listed under its key
    return found;
}

// The value of the nearest node along /Parent that has the key. A loop in
// the chain ends the search. Where a walk ended is kept for every node it
// passed, so that pages under one long chain walk it once.
const TExcisorRun::TPageValue* TExcisorRun::InheritedValue(std::int32_t node, TInheritable key) {
    const auto k = static_cast<std::size_t>(key);
    if (++LookupEpoch == 0) {
        LookupVisits.Reset(Analyst.DenseObjectCount(), 0);
        LookupEpoch = 1;
    }
    std::vector<std::int32_t> walked;
    std::int32_t owner = -1;
    while (Analyst.HasObjectData(node) && LookupVisits[node] != LookupEpoch) {
        LookupVisits[node] = LookupEpoch;
        TNodeInfo& info = NodeInfo(node);
        if (info.From[k] != -2) {
            owner = info.From[k];
            break;
        }
        walked.push_back(node);
        if (info.Own[k]) {
            owner = node;
            break;
        }
        node = info.Parent;
    }
    for (const std::int32_t n : walked) Nodes[n].From[k] = owner;
    return owner == -1 ? nullptr : &*Nodes[owner].Own[k];
}

// The page's values, the usage of its resources, and (unless only the page
// content is written) every other entry it carries.
TExcisorRun::TPagePlan TExcisorRun::PlanPage(std::int32_t page) {
    TPagePlan plan;
    TSourceObject source = ParseObject(page);
    const TPdfValue* parent = source.Value.Find("/Parent");
    const std::int32_t parentNumber =
        parent != nullptr && parent->IsReference() ? parent->Number : -1;
    MarkAncestors(parentNumber);
    std::array<std::optional<TPageValue>, kInheritableCount> values;
    for (std::size_t k = 0; k < kInheritableCount; ++k) {
        const auto key = static_cast<TInheritable>(k);
        values[k] = OwnValue(source, page, key);
        if (values[k] || parentNumber < 0) continue;
        if (const TPageValue* inherited = InheritedValue(parentNumber, key)) values[k] = *inherited;
    }
    if (const auto& box = values[static_cast<std::size_t>(TInheritable::MediaBox)])
        PlanMediaBox(*box, plan);
    if (const auto& rotate = values[static_cast<std::size_t>(TInheritable::Rotate)])
        plan.Rotate = ResolveInteger(rotate->Value);
    const auto& resources = values[static_cast<std::size_t>(TInheritable::Resources)];
    if (resources) {
        plan.Resources = TSplicedText{resources->Raw, resources->Value.Start, resources->Splices};
        plan.ResourcesOwner = resources->Value.IsDictionary() ? resources->Owner : -1;
        Collector.AppendReferences(resources->Value, plan.ResourceReferences);
    }
    const TPdfValue* contents = source.Value.Find("/Contents");
    if (contents != nullptr && (contents->IsReference() || contents->IsArray())) {
        plan.Contents = TSplicedText{std::string(source.Raw(*contents)), contents->Start,
                                     SplicesOf(*contents, source.Text, contents->Start,
                                               contents->End, Emit.EncryptsStrings())};
        Collector.AppendReferences(*contents, plan.ContentReferences);
    }
    const auto resourcePlace = Resources.UsePageResources(
        source, resources ? &resources->Value : nullptr, resources ? resources->Owner : -1);
    if (!Writer.PagesOnly)
        PlanPageEntries(source, page, plan, values[static_cast<std::size_t>(TInheritable::CropBox)],
                        resourcePlace ? &*resourcePlace : nullptr);
    return plan;
}

// Every other entry of the page in source order, the crop box inherited
// where the page has none of its own.
void TExcisorRun::PlanPageEntries(const TSourceObject& page, std::int32_t n, TPagePlan& plan,
                                  const std::optional<TPageValue>& cropBox,
                                  const TResourcePlace* resources) {
    const TPdfValue& dictionary = page.Value;
    const bool ownCropBox = cropBox && cropBox->Owner == n;
    std::unordered_set<std::string> seen;
    for (const TPdfValue& value : dictionary.Items) {
        if (IsOwnKey(value.Key)) continue;
        const std::string key = DecodeName(value.Key);
        if (!seen.insert(key).second) continue;
        if (key == "/CropBox") {
            // The page's own box was taken out of the parse with the other
            // inheritable values; an unusable one is left out.
            if (ownCropBox) plan.Others.push_back(TPageEntry{value.Key, cropBox->Value});
            continue;
        }
        if (value.Is(TPdfKind::Null)) continue;
        if (key == "/Annots") {
            auto kept = FilterAnnotations(value, resources);
            plan.Others.push_back(TPageEntry{value.Key, kept ? std::move(*kept) : value});
            continue;
        }
        plan.Others.push_back(TPageEntry{value.Key, value});
    }
    if (cropBox && !ownCropBox) plan.Others.push_back(TPageEntry{"/CropBox", cropBox->Value});
}

// The text GetMediaBox gives: what follows the key through "]". A box given
// by reference ("/MediaBox 14 0 R", as qpdf writes shared boxes) is read
// from the object it names; a reference that names no array gives no box.
// A number inside the box may be a reference too: it is collected and
// renumbered as in any other value.
void TExcisorRun::PlanMediaBox(const TPageValue& box, TPagePlan& plan) {
    const auto lead = static_cast<std::int64_t>(box.Lead.size());
    if (box.Value.IsArray()) {
        plan.Box = TSplicedText{box.Lead + box.Raw, box.Value.Start - lead, box.Splices};
        Collector.AppendReferences(box.Value, plan.BoxReferences);
        return;
    }
    const TObjectRef holder = ReadObject(box.Value.Number);
    if (!holder->Found || !holder->Value.IsArray()) return;
    const TPdfValue& array = holder->Value;
    plan.Box = TSplicedText{
        box.Lead + std::string(holder->Raw(array)), array.Start - lead,
        SplicesOf(array, holder->Text, array.Start, array.End, Emit.EncryptsStrings())};
    Collector.AppendReferences(array, plan.BoxReferences);
}

// The media box text with each reference in it replaced by the number it
// names, for reading the box's values.
std::string TExcisorRun::BoxNumbers(const TPagePlan& plan) {
    const TSplicedText& box = plan.Box;
    std::string text;
    std::size_t at = 0;
    for (const TSplice& splice : box.Splices) {
        const auto start = static_cast<std::size_t>(splice.Start - box.Base);
        text.append(box.Text, at, start - at);
        if (splice.Kind == TSplice::TKind::Reference) {
            const TObjectRef object = ReadObject(static_cast<std::int32_t>(splice.Value));
            text += object->Found && object->Value.Is(TPdfKind::Atom) ? object->Value.Text : "null";
        } else {
            text += ' ';  // a comment between two numbers
        }
        at = static_cast<std::size_t>(splice.End - box.Base);
    }
    return text.append(box.Text, at);
}

void TExcisorRun::WritePage(std::size_t m) {
    const TPagePlan& plan = PagePlans[m];
    const std::int32_t number = Table.BeginObject(Output);
    Emit.BeginObject(number);
    Writer.KidList_.push_back(std::to_string(number));
    WriteLine("<<");
    WriteLine("/Type /Page");
    WriteLine("/Parent 2 0 R");
    if (!plan.Box.empty()) {
        Output.WriteText("/MediaBox ");
        CopySpliced(plan.Box);
        WriteLine("");
    }
    if (!plan.Resources.empty()) {
        Output.WriteText("/Resources ");
        if (const auto pruned = Resources.PrunedResources(plan.ResourcesOwner, plan.Resources.Text))
            WriteValue(*pruned);
        else
            CopySpliced(plan.Resources);
        WriteLine("");
    }
    if (!plan.Contents.empty()) {
        Output.WriteText("/Contents ");
        CopySpliced(plan.Contents);
        WriteLine("");
    }
    WriteLine("/Rotate " + std::to_string(plan.Rotate));
    for (const TPageEntry& entry : plan.Others) {
        Output.WriteText(entry.Key + " ");
        WriteValue(entry.Value);
        WriteLine("");
    }
    WriteLine(">>");
    Table.EndObject(Output);
}
