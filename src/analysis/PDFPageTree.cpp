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

namespace {

// Steps from after an object's number over its generation and "obj".
void SkipGenerationAndKeyword(TStream& stream) {
    std::string token;
    ReadToken(stream, token);
    ReadToken(stream, token);
}

}  // namespace

void TPDFAnalyst::ReadCatalog() {
    TObjectBytes at;
    TestObjectNumber(RootID_, at);
    TStream& stream = *at.Stream;
    const TPositionGuard guard(stream);
    SkipGenerationAndKeyword(stream);
    ForEachDictionaryKey(stream, [&](const std::string& key) {
        if (key != "/Pages") return false;
        std::int32_t number = -1;
        if (!ReadReferenceValue(stream, number)) return false;
        FirstPagesID_ = number;
        return true;
    });
}

// The pages shown and deleted are the leaves found in the tree. The root's
// /Count is kept only for comparison: a tree whose walk misses or adds
// leaves must not make an index name another page than the one shown.
void TPDFAnalyst::ReadPageCount() {
    {
        TObjectBytes at;
        TestObjectNumber(FirstPagesID_, at);
        TStream& stream = *at.Stream;
        const TPositionGuard guard(stream);
        SkipGenerationAndKeyword(stream);
        ForEachDictionaryKey(stream, [&](const std::string& key) {
            if (key != "/Count") return false;
            DeclaredPageCount_ = ReadIntegerValue(stream);
            return false;  // ReadIntegerValue leaves the stream where it was
        });
    }
    Pages_.clear();
    CollectPages(FirstPagesID_, Pages_);
    PageCount_ = static_cast<std::int32_t>(Pages_.size());
}

// Reads page tree node n's own keys: its kids into `kids`; true when it is
// a page: a dictionary without /Kids whose /Type is /Page or absent (a
// node with /Kids is an inner node whatever its /Type says).
bool TPDFAnalyst::ScanPageNode(std::int32_t n, TStringList& kids) {
    TObjectBytes at;
    TestObjectNumber(n, at);
    TStream& stream = *at.Stream;
    SkipGenerationAndKeyword(stream);
    std::string type;
    bool hasKids = false;
    ForEachDictionaryKey(stream, [&](const std::string& key) {
        if (key == "/Type") {
            ReadName(stream, type);
            return true;
        }
        if (key != "/Kids") return false;
        hasKids = true;
        ReadKids(stream, n, kids);
        return false;  // ReadKids leaves the stream where it was
    });
    if (hasKids || (type != "/Page" && !type.empty())) return false;
    std::string next;
    ReadTokenSkippingComments(stream, next);
    return next != "stream";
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

// The kids of node `node`: references, and pages written as direct
// dictionaries in the array, which are held under numbers of their own.
// An array given by reference holds references only.
void TPDFAnalyst::ReadKids(TStream& stream, std::int32_t node, TStringList& kids) {
    const TPositionGuard guard(stream);
    std::string token;
    ReadTokenSkippingComments(stream, token);
    if (token != "[") {
        stream.Seek(-static_cast<std::int64_t>(token.size()));
        ReadReferenceList(stream, kids);
        return;
    }
    for (;;) {
        const std::int64_t start = stream.Position();
        std::int32_t number = -1;
        if (ReadReferenceValue(stream, number)) {
            if (IsValidNumber(number)) kids.push_back(std::to_string(number));
            continue;
        }
        ReadTokenSkippingComments(stream, token);
        if (token == "]" || token == "endobj") return;
        if (!IsDictionaryOpen(stream, token)) {
            SkipValue(stream, token);
            continue;
        }
        stream.SetPosition(start);
        SkipValue(stream);
        std::string text(static_cast<std::size_t>(stream.Position() - start), '\0');
        stream.SetPosition(start);
        stream.ReadBuffer(text.data(), text.size());
        text.erase(0, text.find("<<"));  // white space and comments before it
        kids.push_back(std::to_string(HoldDirectPage(node, start, std::move(text))));
    }
}

// Gives the direct dictionary at `at` in node `node` a number past the
// table's, once. Without a /Parent of its own it is given the node, so
// that it inherits as a page given by reference does.
std::int32_t TPDFAnalyst::HoldDirectPage(std::int32_t node, std::int64_t at, std::string text) {
    const auto known = HeldAt_.find({node, at});
    if (known != HeldAt_.end()) return known->second;
    TPdfParser parser(text);
    TPdfValue value;
    if (parser.Next(value) == TPdfParser::TStep::Value && value.IsDictionary() &&
        value.Find("/Parent") == nullptr)
        text.insert(2, "/Parent " + std::to_string(node) + " 0 R");
    const std::int32_t n = std::max(ObjectCount(), 1);
    auto held = std::make_shared<TMemoryStream>();
    held->WriteText(std::to_string(n) + " 0 obj\n" + text + "\nendobj\n");
    held->SetPosition(0);
    TXrefEntry entry;
    entry.Kind = TXrefEntry::TKind::Held;
    entry.Value = static_cast<std::int64_t>(Held_.size());
    Held_.push_back(std::move(held));
    Table_.Set(n, entry);
    HeldAt_.emplace(std::make_pair(node, at), n);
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

namespace {

// The value after a /MediaBox key as its bytes: an array through its "]",
// or a reference "n g R" (which its reader resolves), white space before
// it included; false for anything else. The stream's position is kept.
bool ReadBoxText(TStream& stream, std::string& box) {
    const TPositionGuard guard(stream);
    const std::int64_t start = stream.Position();
    std::int32_t number = -1;
    int byte = stream.ReadByte();
    while (IsPdfSpace(byte)) byte = stream.ReadByte();
    stream.StepBack();
    const bool array = byte == '[';
    if (!array && !ReadReferenceValue(stream, number)) return false;
    const std::int64_t end = stream.Position();
    stream.SetPosition(start);
    if (!array) {
        box.resize(static_cast<std::size_t>(end - start));
        stream.ReadBuffer(box.data(), box.size());
        return true;
    }
    std::uint8_t next;
    do {
        next = stream.ReadByteExact();
        box.push_back(static_cast<char>(next));
    } while (next != ']');
    return true;
}

}  // namespace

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
        const TObjectBytes at = LocateObject(n);
        TStream& stream = *at.Stream;
        const TPositionGuard guard(stream);
        stream.SetPosition(at.Start);
        SkipObjectHeader(stream);
        std::int32_t parent = -1;
        ForEachDictionaryKey(stream, [&](const std::string& key) {
            if (key == "/Parent") {
                std::int32_t number = -1;
                if (!ReadReferenceValue(stream, number)) return false;
                parent = number;
                return true;
            }
            if (key != "/MediaBox" || found) return false;
            found = ReadBoxText(stream, box);  // null or junk counts as no box
            return false;
        });
        if (found || parent == -1 || !IsValidNumber(parent)) break;
        n = parent;
    }
    for (const std::int32_t node : walked)
        MediaBoxTexts_[node] = found ? std::optional<std::string>(box) : std::nullopt;
    text = box;
}
