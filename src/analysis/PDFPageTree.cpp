// The catalog, the page count and the page tree of the loaded source. Only
// a dictionary's own keys count: a key inside a nested dictionary, an array
// or a string is never taken for the node's.

#include <algorithm>
#include <unordered_set>

#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
#include "platform/Errors.h"

// The object at n's place must begin with n's own number; anything else
// (no entry, a free entry, a shifted offset) means the table is wrong.
// Leaves `at` on the object, its stream right after the number.
void TPDFAnalyst::TestObjectNumber(std::int32_t n, TObjectBytes& at) {
    if (!HasObjectData(n)) throw Exception("オブジェクトIDが不正です。");
    at = LocateObject(n);
    at.Stream->SetPosition(at.Start);
    if (ReadToken(*at.Stream) != std::to_string(n)) throw Exception("オブジェクトIDが不正です。");
}

// Object n of the page tree parsed, once its header is found to be n's.
// Each node is read once per load: it does not go into the cache of parsed
// objects, which the writer's pages and resources use.
TParsedObject TPDFAnalyst::ReadTreeObject(std::int32_t n, std::span<const std::string_view> keys) {
    if (!HasObjectData(n)) throw Exception("オブジェクトIDが不正です。");
    TParsedObject object = ParseObject(n, keys);
    if (!object.Found) {
        TObjectBytes at;
        TestObjectNumber(n, at);
        return object;
    }
    TPdfTokenizer tokens(object.Text);
    std::string_view number;
    std::int32_t value = -1;
    if (tokens.Next(number) != TPdfToken::Word || !TryTokenToInt(number, value) || value != n)
        throw Exception("オブジェクトIDが不正です。");
    return object;
}

namespace {

// Calls visit(key, value) for each entry of a parsed dictionary, in order;
// nothing for anything else.
template <typename Visit>
void ForEachEntry(const TParsedObject& object, Visit visit) {
    if (!object.Found || !object.Value.IsDictionary()) return;
    for (const TPdfValue& entry : object.Value.Items) visit(std::string_view(entry.Key), entry);
}

}  // namespace

void TPDFAnalyst::ReadCatalog() {
    constexpr std::string_view kKeys[] = {"/Pages"};
    const TParsedObject catalog = ReadTreeObject(RootID_, kKeys);
    ForEachEntry(catalog, [&](std::string_view key, const TPdfValue& value) {
        if (NameEquals(key, "/Pages") && value.IsReference()) FirstPagesID_ = value.Number;
    });
}

// The pages shown and deleted are the leaves found in the tree. The root's
// /Count is kept only for comparison: a tree whose walk misses or adds
// leaves must not make an index name another page than the one shown.
void TPDFAnalyst::ReadPageCount() {
    constexpr std::string_view kKeys[] = {"/Count"};
    const TParsedObject root = ReadTreeObject(FirstPagesID_, kKeys);
    ForEachEntry(root, [&](std::string_view key, const TPdfValue& value) {
        if (!NameEquals(key, "/Count")) return;
        DeclaredPageCount_ =
            value.IsReference() ? ReadIntegerObject(value.Number) : value.Integer().value_or(0);
    });
    Pages_.clear();
    CollectPages(FirstPagesID_, Pages_);
    PageCount_ = static_cast<std::int32_t>(Pages_.size());
}

// Reads page tree node n's own keys: its kids into `kids`; true when it is
// a page: a dictionary without /Kids whose /Type is /Page or absent (a
// node with /Kids is an inner node whatever its /Type says). A stream is
// never a page.
bool TPDFAnalyst::ScanPageNode(std::int32_t n, TStringList& kids) {
    // A page's other entries (resources, boxes, annotations) are not read here.
    constexpr std::string_view kKeys[] = {"/Type", "/Kids"};
    const TParsedObject node = ReadTreeObject(n, kKeys);
    std::string type;
    bool hasKids = false;
    ForEachEntry(node, [&](std::string_view key, const TPdfValue& value) {
        if (NameEquals(key, "/Type")) {
            type = value.Is(TPdfKind::Name) ? DecodeName(value.Text) : std::string(node.Raw(value));
        } else if (NameEquals(key, "/Kids")) {
            hasKids = true;
            ReadKids(node, value, n, kids);
        }
    });
    return !hasKids && (type == "/Page" || type.empty()) && !node.HasStream;
}

// The kids of node `node`: references, and pages written as direct
// dictionaries in the array, which are held under numbers of their own.
// An array given by reference holds references only.
void TPDFAnalyst::ReadKids(const TParsedObject& node, const TPdfValue& value, std::int32_t number,
                           TStringList& kids) {
    auto addReference = [&](const TPdfValue& item) {
        if (item.IsReference() && IsValidNumber(item.Number))
            kids.push_back(std::to_string(item.Number));
    };
    if (value.IsReference()) {
        if (!IsValidNumber(value.Number)) return;
        const TParsedRef list = ReadParsedObject(value.Number);
        if (!list->Found || !list->Value.IsArray()) return addReference(value);
        for (const TPdfValue& item : list->Value.Items) addReference(item);
        return;
    }
    for (const TPdfValue& item : value.Items) {
        if (item.IsDictionary())
            kids.push_back(std::to_string(HoldDirectPage(number, item, node.Raw(item))));
        else
            addReference(item);
    }
}

// Depth-first walk in kid order, with an explicit stack so that deep trees
// cannot exhaust the call stack. A node reached again through another
// parent is walked again, so its pages are listed each time, as the tree
// says; a node that is its own ancestor ends that branch. The number of
// kid entries walked is bounded by a generous budget: trees whose nodes
// share kids can otherwise grow without end from a small file.
void TPDFAnalyst::CollectPages(std::int32_t root, TStringList& list) {
    struct TFrame {
        std::int32_t Node;
        TStringList Kids;
        std::size_t Next = 0;
    };
    const std::int64_t budget = 4 * static_cast<std::int64_t>(std::max(ObjectCount(), 0)) + 1024;
    std::int64_t walked = 0;
    std::unordered_set<std::int32_t> path;
    std::vector<TFrame> stack;
    auto enter = [&](std::int32_t node) {
        TFrame frame{node, {}, 0};
        const bool page = ScanPageNode(node, frame.Kids);
        // A node whose every kid leads back to itself or an ancestor is a
        // page that was given a looping /Kids, as other readers take it.
        const bool onlyLoops =
            !frame.Kids.empty() &&
            std::all_of(frame.Kids.begin(), frame.Kids.end(), [&](const std::string& kid) {
                const std::int32_t number = TokenToIntDef(kid, -1);
                return number == node || path.count(number) != 0;
            });
        if (page || onlyLoops) {
            list.push_back(std::to_string(node));
            return;
        }
        walked += static_cast<std::int64_t>(frame.Kids.size());
        if (walked > budget) throw Exception("オブジェクトIDが不正です。");
        path.insert(node);
        stack.push_back(std::move(frame));
    };
    enter(root);
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next == top.Kids.size()) {
            path.erase(top.Node);
            stack.pop_back();
            continue;
        }
        const std::int32_t kid = TokenToIntDef(top.Kids[top.Next++], -1);
        if (path.count(kid) == 0) enter(kid);
    }
}

// Gives the direct dictionary `page` (written as `text`) in node `node` a
// number past the table's, once. Without a /Parent of its own it is given
// the node, so that it inherits as a page given by reference does.
std::int32_t TPDFAnalyst::HoldDirectPage(std::int32_t node, const TPdfValue& page,
                                         std::string_view written) {
    const auto known = HeldAt_.find({node, page.Start});
    if (known != HeldAt_.end()) return known->second;
    std::string text(written);
    if (page.Find("/Parent") == nullptr) text.insert(2, "/Parent " + std::to_string(node) + " 0 R");
    const std::int32_t n = std::max(ObjectCount(), 1);
    auto held = std::make_shared<TMemoryStream>();
    held->WriteText(std::to_string(n) + " 0 obj\n" + text + "\nendobj\n");
    held->SetPosition(0);
    TXrefEntry entry;
    entry.Kind = TXrefEntry::TKind::Held;
    entry.Value = static_cast<std::int64_t>(Held_.size());
    Held_.push_back(std::move(held));
    Table_.Set(n, entry);
    HeldAt_.emplace(std::make_pair(node, std::int64_t{page.Start}), n);
    return n;
}

void TPDFAnalyst::CheckFirstPage() {
    if (Pages_.empty()) return;
    std::string box;
    GetMediaBox(TokenToIntDef(Pages_.front(), -1), box);
}

void TPDFAnalyst::GetPageList(TStringList* list) {
    if (Stream_ == nullptr) throw Exception("ストリームが不正です。");
    if (FirstPagesID_ == -1) throw Exception("FirstPagesが存在しません。");
    if (list == nullptr) return;
    list->insert(list->end(), Pages_.begin(), Pages_.end());
}

// The media box text of n or of its nearest ancestor that has one: the
// bytes after the node's own /MediaBox key through the first "]". The
// /Parent chain is followed with a visited set, so a loop ends the search.
// What a walk learns is kept for every node it passed: the load checks the
// first page and the window the pages it shows, and pages sharing a long
// chain would otherwise walk it again each time, which makes a small file
// cost quadratic time.
void TPDFAnalyst::GetMediaBox(std::int32_t n, std::string& text) {
    text.clear();
    if (!IsValidNumber(n)) return;
    std::unordered_set<std::int32_t> visited;
    std::vector<std::int32_t> walked;
    std::string box;
    bool found = false;
    while (HasObjectData(n) && visited.insert(n).second) {
        const auto known = MediaBoxTexts_.find(n);
        if (known != MediaBoxTexts_.end()) {
            box = known->second.value_or("");
            found = known->second.has_value();
            break;
        }
        walked.push_back(n);
        const TParsedRef node = ReadParsedObject(n);
        std::int32_t parent = -1;
        ForEachEntry(*node, [&](std::string_view key, const TPdfValue& value) {
            if (NameEquals(key, "/Parent") && value.IsReference()) {
                parent = value.Number;
            } else if (NameEquals(key, "/MediaBox") && !found &&
                       (value.IsArray() || value.IsReference())) {
                // The bytes after the key, white space included; null or
                // junk counts as no box.
                box = node->Text.substr(value.Lead, value.End - value.Lead);
                found = true;
            }
        });
        if (found || parent == -1 || !IsValidNumber(parent)) break;
        n = parent;
    }
    for (const std::int32_t node : walked)
        MediaBoxTexts_[node] = found ? std::optional<std::string>(box) : std::nullopt;
    text = box;
}
