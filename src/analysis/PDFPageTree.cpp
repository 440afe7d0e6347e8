// The catalog, the page count and the page tree of the loaded source.

#include <unordered_set>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

// The object at n's offset must begin with n's own number; anything else
// (no entry, a free entry, a shifted offset) means the table is wrong.
void TPDFAnalyst::TestObjectNumber(std::int32_t n) {
    if (!HasObjectData(n)) throw Exception("オブジェクトIDが不正です。");
    Stream_->SetPosition(Offsets_[static_cast<std::size_t>(n)]);
    if (ReadToken(*Stream_) != std::to_string(n)) throw Exception("オブジェクトIDが不正です。");
}

void TPDFAnalyst::ReadCatalog() {
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    TestObjectNumber(RootID_);
    std::int32_t length = 0;
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "endobj") break;
        if (token == "/Pages")
            FirstPagesID_ = TokenToIntDef(ReadToken(stream), -1);
        else
            StepOverToken(stream, token, length);
    }
    stream.SetPosition(position);
}

void TPDFAnalyst::ReadPageCount() {
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    TestObjectNumber(FirstPagesID_);
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "endobj") break;
        if (token == "%")
            SkipLine(stream);
        else if (token == "/Count")
            PageCount_ = ReadIntegerValue(stream);
    }
    stream.SetPosition(position);
}

// Reads the tokens of page tree node n: its kids into `kids`; true when it is
// a page (the scan ends at its "/Page" name).
bool TPDFAnalyst::ScanPageNode(std::int32_t n, TStringList& kids) {
    TStream& stream = *Stream_;
    TestObjectNumber(n);
    std::int32_t length = 0;
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "endobj") return false;
        if (token == "/Page") return true;
        if (token == "/Kids")
            ReadReferenceList(stream, kids);
        else
            StepOverToken(stream, token, length);
    }
}

// Depth-first walk from node n in kid order, with an explicit stack so that
// deep trees cannot exhaust the call stack. Each node's kids are taken at
// most once: a /Kids loop or a node shared by two parents is not walked
// again, which bounds the walk by the size of the file. A page reached
// twice is listed twice, as the tree says.
void TPDFAnalyst::CollectPages(std::int32_t n, TStringList* list, bool firstPageOnly,
                               std::int32_t* firstPage) {
    constexpr std::uint8_t Unseen = 0, Page = 1, Node = 2;
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(ObjectCount_), Unseen);
    std::vector<std::int32_t> stack{n};
    // A tree pushes each kid entry once. Nodes that share one /Kids array
    // object would push it once per node, so a small file could make the
    // walk quadratic; past a generous budget the tree is refused.
    const std::int64_t pushBudget = 4 * static_cast<std::int64_t>(ObjectCount_) + 1024;
    std::int64_t pushes = 0;
    TStringList kids;
    while (!stack.empty()) {
        const std::int32_t node = stack.back();
        stack.pop_back();
        const bool valid = IsValidNumber(node);
        const std::uint8_t state = valid ? seen[static_cast<std::size_t>(node)] : Unseen;
        if (state == Node) continue;
        if (state == Page) {
            if (list != nullptr) list->push_back(std::to_string(node));
            continue;
        }
        kids.clear();
        const bool isPage = ScanPageNode(node, kids);
        seen[static_cast<std::size_t>(node)] = isPage ? Page : Node;
        if (isPage) {
            if (firstPageOnly) {
                *firstPage = node;
                return;
            }
            if (list != nullptr) list->push_back(std::to_string(node));
        }
        pushes += static_cast<std::int64_t>(kids.size());
        if (pushes > pushBudget) throw Exception("オブジェクトIDが不正です。");
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) {
            const std::int32_t number = TokenToIntDef(*kid, -1);
            if (seen[static_cast<std::size_t>(number)] != Node) stack.push_back(number);
        }
    }
}

void TPDFAnalyst::CheckFirstPage() {
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    std::int32_t firstPage = -1;
    CollectPages(FirstPagesID_, nullptr, true, &firstPage);
    if (firstPage != -1) {
        std::string box;
        GetMediaBox(firstPage, box);
    }
    stream.SetPosition(position);
}

void TPDFAnalyst::GetPageList(TStringList* list) {
    if (Stream_ == nullptr) throw Exception("ストリームが不正です。");
    if (FirstPagesID_ == -1) throw Exception("FirstPagesが存在しません。");
    if (list == nullptr) return;
    CollectPages(FirstPagesID_, list, false, nullptr);
}

// The media box text of n or of its nearest ancestor that has one. The
// /Parent chain is followed with a visited set, so a loop ends the search.
// What a walk learns is kept for every node it passed: the writer asks for
// each kept page, and pages sharing a long chain would otherwise walk it
// again each time, which makes a small file cost quadratic time.
void TPDFAnalyst::GetMediaBox(std::int32_t n, std::string& text) {
    text.clear();
    if (!IsValidNumber(n)) return;
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    std::unordered_set<std::int32_t> visited;
    std::vector<std::int32_t> walked;
    std::int64_t start = -1;
    std::string token;
    while (HasObjectData(n) && visited.insert(n).second) {
        const auto known = MediaBoxStarts_.find(n);
        if (known != MediaBoxStarts_.end()) {
            start = known->second;
            break;
        }
        walked.push_back(n);
        stream.SetPosition(Offsets_[static_cast<std::size_t>(n)]);
        std::int32_t parent = -1;
        std::int32_t length = 0;
        for (;;) {
            ReadToken(stream, token);
            if (token == "endobj") break;
            if (token == "/Parent") {
                parent = TokenToIntDef(ReadToken(stream), -1);
            } else if (token == "/MediaBox") {
                start = stream.Position();
                break;
            } else {
                StepOverToken(stream, token, length);
            }
        }
        if (start != -1 || parent == -1 || !IsValidNumber(parent)) break;
        n = parent;
    }
    for (const std::int32_t node : walked) MediaBoxStarts_[node] = start;
    if (start != -1) {
        stream.SetPosition(start);
        std::uint8_t byte;
        do {
            byte = stream.ReadByteExact();
            text.push_back(static_cast<char>(byte));
        } while (byte != ']');
    }
    stream.SetPosition(position);
}
