// The source's outline with the items that lead to deleted pages left out,
// each remaining item rewritten with its new neighbours and counts. An item
// leading to a deleted page stays only for kept items below it, and then
// without a destination.

#include "analysis/Limits.h"
#include "writer/Planning.h"

namespace {

TPdfValue Reference(std::int32_t n) {
    return TPdfValue::MakeReference(n);
}

// An outline item that stays, with the items below it that stay.
struct TOutlineNode {
    std::int32_t Object = -1;
    TPdfValue Dictionary;
    std::vector<TOutlineNode> Children;
};

class TOutlinePlanner {
  public:
    TOutlinePlanner(TSourceReader& source, TDestinations& destinations, TFeatureEdits& edits)
        : Source_(source), Destinations_(destinations), Edits_(edits) {}

    // The items of one level, from `first` along /Next, with the items
    // below each.
    std::vector<TOutlineNode> PlanLevel(const TPdfValue* first, int depth) {
        std::vector<TOutlineNode> level;
        TParsedRef current;
        for (const TPdfValue* next = first;
             next != nullptr && next->IsReference() && Seen_.insert(next->Number).second;) {
            const std::int32_t n = next->Number;
            current = Source_.Read(n);
            if (!current->Found || !current->Value.IsDictionary()) break;
            TOutlineNode node{n, current->Value, {}};
            if (depth < ReadLimits().MaxDocumentDepth)
                node.Children = PlanLevel(current->Value.Find("/First"), depth + 1);
            const TTarget target = Destinations_.OfItem(current->Value);
            if (target == TTarget::Deleted && node.Children.empty()) {
                Edits_.Excluded.push_back(n);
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

    // Links the items of one level under `parent` and returns how many
    // items the level shows when its parent is open.
    std::int32_t LinkLevel(std::vector<TOutlineNode>& level, std::int32_t parent) {
        std::int32_t visible = 0;
        for (std::size_t i = 0; i < level.size(); ++i) {
            TOutlineNode& node = level[i];
            TPdfValue& item = node.Dictionary;
            const TPdfValue* count = item.Find("/Count");
            const bool open = count != nullptr && count->Integer().value_or(0) > 0;
            const std::int32_t below = LinkLevel(node.Children, node.Object);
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
            Edits_.Edited.emplace_back(node.Object, std::move(item));
        }
        return visible;
    }

    void Seen(std::int32_t n) { Seen_.insert(n); }

  private:
    TSourceReader& Source_;
    TDestinations& Destinations_;
    TFeatureEdits& Edits_;
    std::unordered_set<std::int32_t> Seen_;
};

}  // namespace

TOutlinePlan PlanOutline(TSourceReader& source, TDestinations& destinations,
                         const TPdfValue& catalog) {
    TOutlinePlan plan;
    const TPdfValue* root = catalog.Find("/Outlines");
    if (root == nullptr || !root->IsReference()) return plan;
    const TParsedRef rootObject = source.Read(root->Number);
    if (!rootObject->Found || !rootObject->Value.IsDictionary()) return plan;
    TOutlinePlanner planner(source, destinations, plan.Edits);
    planner.Seen(root->Number);
    std::vector<TOutlineNode> items = planner.PlanLevel(rootObject->Value.Find("/First"), 0);
    if (items.empty()) return plan;
    TPdfValue dictionary = rootObject->Value;
    const std::int32_t visible = planner.LinkLevel(items, root->Number);
    dictionary.Set("/First", Reference(items.front().Object));
    dictionary.Set("/Last", Reference(items.back().Object));
    if (visible > 0)
        dictionary.Set("/Count", TPdfValue::MakeAtom(std::to_string(visible)));
    else
        dictionary.Erase("/Count");
    plan.Edits.Edited.emplace_back(root->Number, std::move(dictionary));
    plan.Entry = Reference(root->Number);
    return plan;
}
