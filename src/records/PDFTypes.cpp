/*
 * Writes a document outline as numbered objects and keeps the table of where each output object
 * starts in the stream. TPDFObjMemManager hands out object numbers in a fixed order: BeginObject
 * stores the stream position in entry Count and writes the header, WriteBody passes the body
 * through Sealer when one is set, and EndObject closes the object, raises Count and calls Grow.
 * TPDFOutLineManager owns a tree of TPDFNode lists and writes the root and then every node depth
 * first through that table. Nodes therefore get consecutive numbers, so /First, /Last and /Next
 * are computed from descendant counts before the linked objects are written.
 */
#include "records/PDFTypes.h"

#include <limits>
#include <string>

#include "platform/Errors.h"
#include "platform/Lists.h"
#include "text/PDFCode.h"

namespace {

constexpr const char* kZeroSizeMessage = "初期サイズは0にはできません。";
// These two texts match entries of the message table in Messages.cpp word for word.
constexpr const char* kOutOfMemoryMessage = "メモリが不足しています。";
constexpr const char* kOffsetTooLargeMessage = "出力ファイルが大きすぎます。";

// The entries are 32-bit signed offsets and the count is compared with
// Capacity, so the table never needs more entries than this.
constexpr std::uint64_t kMaxEntries = std::numeric_limits<std::int32_t>::max();

// Passing nullptr allocates a new block; on failure null is returned and the old block stays
// allocated. New entries are not cleared.
std::int32_t* ResizeBlock(std::int32_t* block, std::uint64_t entries) {
    return static_cast<std::int32_t*>(
        std::realloc(block, static_cast<std::size_t>(entries) * sizeof(std::int32_t)));
}

}  // namespace

TPDFObjMemManager::TPDFObjMemManager(std::uint32_t InitialSize, std::uint32_t Delta)
    : Capacity_(InitialSize), Delta_(Delta) {
    // Both sizes are checked before anything is allocated, so a rejected call leaves nothing to
    // free.
    if (InitialSize == 0 || Delta == 0) throw EInvalidOperation(kZeroSizeMessage);
    if (InitialSize > kMaxEntries) throw EOutOfMemory(kOutOfMemoryMessage);
    Block_.reset(ResizeBlock(nullptr, InitialSize));
    if (!Block_) throw EOutOfMemory(kOutOfMemoryMessage);
}

void TPDFObjMemManager::Grow() {
    // While entry Count already exists this is a no-op, so calling it after every increase costs
    // nothing until the block is full.
    if (Count < Capacity_) return;
    // Whole steps of Delta, as many as make entry Count exist: a writer that
    // raised Count by more than one step must not write past the block.
    const std::uint64_t steps = (static_cast<std::uint64_t>(Count) - Capacity_) / Delta_ + 1;
    // Example: Capacity 10, Delta 4. Count 10 gives steps 1 and wanted 14; Count 17 gives (7 / 4)
    // + 1 = 2 steps and wanted 18, so entry 17 exists.
    const std::uint64_t wanted = Capacity_ + steps * Delta_;
    // The limit is checked before realloc, which keeps the cast to uint32 below in range and
    // leaves the table untouched when it throws.
    if (wanted > kMaxEntries) throw EOutOfMemory(kOutOfMemoryMessage);
    std::int32_t* grown = ResizeBlock(Block_.get(), wanted);
    // A failed realloc keeps the old block, which Block_ still owns, so Capacity_ and the entries
    // stay valid.
    if (grown == nullptr) throw EOutOfMemory(kOutOfMemoryMessage);
    (void)Block_.release();
    Block_.reset(grown);
    Capacity_ = static_cast<std::uint32_t>(wanted);
}

std::int32_t& TPDFObjMemManager::Item(std::uint32_t index) const {
    // The bound is Capacity, not Count, so the slot of the next object (index Count) is always
    // reachable.
    if (index >= Capacity_) RaiseListIndexError(index);
    return Block_.get()[index];
}

void TPDFObjMemManager::RecordOffset(std::uint32_t index, const TStream& stream) {
    const std::int64_t position = stream.Position();
    // Negative positions are rejected too, so every stored offset lies between 0 and the int32
    // maximum.
    if (position < 0 || position > std::numeric_limits<std::int32_t>::max())
        throw EWriteError(kOffsetTooLargeMessage);
    Item(index) = static_cast<std::int32_t>(position);
}

std::int32_t TPDFObjMemManager::BeginObject(TStream& stream) {
    // Entry Count is written before Count is raised, and the object's number is one more than its
    // entry's index.
    RecordOffset(Count, stream);
    const std::int32_t number = static_cast<std::int32_t>(Count + 1);
    stream.WriteText(std::to_string(number) + " 0 obj\n");
    return number;
}

void TPDFObjMemManager::WriteBody(TStream& stream, std::string_view text) {
    // Count is not raised until EndObject, so Count + 1 is the number BeginObject returned;
    // WriteBody must be called between the two.
    if (Sealer) return Sealer(static_cast<std::int32_t>(Count + 1), text);
    stream.WriteText(text);
}

void TPDFObjMemManager::EndObject(TStream& stream) {
    stream.WriteText("endobj\n");
    ++Count;
    Grow();
}

// ---- Bookmark tree ------------------------------------------------------------

TPDFNodeList::TPDFNodeList() = default;

TPDFNodeList::~TPDFNodeList() {
    // Resetting each pointer frees the nodes in insertion order, instead of whatever order the
    // vector's own destruction uses.
    for (std::unique_ptr<TPDFNode>& node : Items_) node.reset();
}

std::int32_t TPDFNodeList::Count() const {
    return static_cast<std::int32_t>(Items_.size());
}

TPDFNode& TPDFNodeList::Items(std::int32_t index) const {
    return *ItemAt(Items_, index);
}

TPDFNode& TPDFNodeList::Add(TPDFNode* Parent, const std::string& Title, std::int32_t DestIndex,
                            std::int32_t Top, const std::string& URI, bool Bold, bool Italic,
                            std::uint32_t Color) {
    // Nodes live on the heap, so the returned reference and children's Parent pointers stay valid
    // when the vector reallocates.
    Items_.push_back(
        std::make_unique<TPDFNode>(Parent, Title, DestIndex, Top, URI, Bold, Italic, Color));
    return *Items_.back();
}

TPDFNode::TPDFNode(TPDFNode* parent, const std::string& title, std::int32_t destIndex,
                   std::int32_t top, const std::string& uri, bool bold, bool italic,
                   std::uint32_t color)
    : Title(title),
      Italic(italic),
      Bold(bold),
      Color(color),
      Top(top),
      URI(destIndex < 0 && uri.empty() ? std::string(DefaultLinkURI) : uri),
      Parent(parent),
      DestIndex(destIndex) {}

TPDFNode& TPDFNode::AddChild(const std::string& title, std::int32_t destIndex, std::int32_t top,
                             const std::string& uri, bool bold, bool italic, std::uint32_t color) {
    return Children.Add(this, title, destIndex, top, uri, bold, italic, color);
}

std::int32_t TPDFNode::DescendantCount() const {
    std::int32_t count = ChildCount();
    // Counts children, then adds each child's own descendants recursively; a leaf gives 0.
    for (std::int32_t i = 0; i < ChildCount(); ++i) count += Child(i).DescendantCount();
    return count;
}

TPDFNode& TPDFOutLineManager::Add(const std::string& Title, std::int32_t DestIndex,
                                  std::int32_t Top, const std::string& URI, bool Bold, bool Italic,
                                  std::uint32_t Color) {
    return Items.Add(nullptr, Title, DestIndex, Top, URI, Bold, Italic, Color);
}

std::int32_t TPDFOutLineManager::TotalCount() const {
    std::int32_t count = Count();
    // Top-level items plus everything below each one; for two items, one with two children, it
    // gives 4.
    for (std::int32_t i = 0; i < Count(); ++i) count += Items.Items(i).DescendantCount();
    return count;
}

// ---- Bookmark writer ------------------------------------------------------------

namespace {

std::string ReferenceLine(const char* key, std::int64_t number) {
    return std::string(key) + " " + std::to_string(number) + " 0 R\n";
}

// The colours Windows shows for its system colour indexes by default; an
// index it does not know gives black, as the system does.
std::uint32_t SystemColor(std::uint32_t index) {
    static constexpr std::uint32_t kDefaults[] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};
    // An index past the end of the table gives 0.
    return index < std::size(kDefaults) ? kDefaults[index] : 0;
}

std::uint32_t ColorToRGB(std::uint32_t color) {
    // With the high bit set the low byte selects a system colour; otherwise the top byte is
    // dropped and the value is used as 0x00BBGGRR.
    return (color & 0x80000000u) != 0 ? SystemColor(color & 0xFF) : color & 0xFFFFFF;
}

// Escapes what would end or break a literal string, so that any address
// stays one readable string; ordinary addresses are written unchanged.
std::string LiteralOfURI(std::string_view uri) {
    std::string body;
    body.reserve(uri.size());
    for (const char c : uri) {
        const auto byte = static_cast<unsigned char>(c);
        // Parentheses and backslashes are escaped with a backslash, so an unbalanced parenthesis
        // cannot end the string early.
        if (c == '(' || c == ')' || c == '\\') {
            body.push_back('\\');
            body.push_back(c);
        } else if (byte < 0x20) {
            // Control bytes become three-digit octal escapes: newline (0x0A) is written as \012.
            body.push_back('\\');
            body.push_back(static_cast<char>('0' + (byte >> 6)));
            body.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            body.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            body.push_back(c);
        }
    }
    return body;
}

std::string TargetLine(const TPDFNode& node) {
    // A negative DestIndex means the item opens its URI instead of a page.
    if (node.DestIndex < 0) return "/A << /S /URI /URI (" + LiteralOfURI(node.URI) + ") >>\n";
    // DestIndex is the table entry, so the page's object number is one more: DestIndex 4 gives "5
    // 0 R". The 64-bit sum cannot overflow.
    const std::string page = std::to_string(static_cast<std::int64_t>(node.DestIndex) + 1);
    // A negative Top writes null, so the viewer keeps its current position on the page.
    if (node.Top < 0) return "/Dest [ " + page + " 0 R /XYZ null null null ]\n";
    return "/Dest [ " + page + " 0 R /XYZ null " + std::to_string(node.Top) + " null ]\n";
}

std::string FontStyleLine(const TPDFNode& node) {
    // The flag values add up: italic 1 plus bold 2 gives 3. Neither returns an empty string, so no
    // /F entry is written.
    if (node.Bold && node.Italic) return "/F 3\n";
    if (node.Bold) return "/F 2\n";
    if (node.Italic) return "/F 1\n";
    return {};
}

std::string ColorNumberText(unsigned value) {
    // value / 255 in hundredths, rounded (a tie cannot occur).
    const unsigned hundredths = (value * 200 + 255) / 510;
    // Example: 128 gives (25600 + 255) / 510 = 50 hundredths and "0.50", then "0.5"; 255 gives 100
    // and "1.00", then "1"; 0 gives "0".
    std::string text = std::to_string(hundredths / 100) + ".";
    text += static_cast<char>('0' + hundredths / 10 % 10);
    text += static_cast<char>('0' + hundredths % 10);
    if (text.back() == '0') {
        text.pop_back();
        if (text.back() == '0') text.resize(text.size() - 2);
    }
    return text;
}

}  // namespace

std::string ColorText(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    return ColorNumberText(Red) + " " + ColorNumberText(Green) + " " + ColorNumberText(Blue);
}

std::int32_t TPDFOutLineManager::WriteOutlines(TStream& stream, TPDFObjMemManager& table) {
    // With no items, the table and the stream are left unchanged.
    if (Count() == 0) return -1;
    const std::int32_t total = TotalCount();
    const std::int32_t root = table.BeginObject(stream);
    const TPDFNode& last = Items.Items(Count() - 1);
    stream.WriteText("<<\n/Type /Outlines\n");
    stream.WriteText(ReferenceLine("/First", root + 1));
    // Example with items A (two children) and B (one child): total 5, numbers r+1 to r+5, B is r +
    // 5 - 1 = r + 4.
    stream.WriteText(ReferenceLine("/Last", root + total - last.DescendantCount()));
    stream.WriteText("/Count " + std::to_string(total) + "\n>>\n");
    table.EndObject(stream);
    // The items follow the root at once, which is why /First above is root + 1.
    WriteSiblings(stream, table, Items, root);
    return root;
}

void TPDFOutLineManager::WriteChildren(TStream& stream, TPDFObjMemManager& table, TPDFNode& node) {
    WriteSiblings(stream, table, node.Children, node.ObjNumber);
}

void TPDFOutLineManager::WriteSiblings(TStream& stream, TPDFObjMemManager& table,
                                       const TPDFNodeList& list, std::int32_t parentNumber) {
    // 0 is never a valid object number here, so it marks "no previous sibling" and WriteItem then
    // omits /Prev.
    std::int32_t previousNumber = 0;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TPDFNode& node = list.Items(i);
        WriteItem(stream, table, node, parentNumber, previousNumber, i == list.Count() - 1);
        // This is read after WriteItem has set ObjNumber; writing the children next does not
        // change it.
        previousNumber = node.ObjNumber;
        // Children are written right after their parent so their numbers follow it consecutively,
        // as /First, /Last and /Next assume.
        if (node.ChildCount() > 0) WriteChildren(stream, table, node);
    }
}

// previousNumber is 0 for the first of its siblings.
void TPDFOutLineManager::WriteItem(TStream& stream, TPDFObjMemManager& table, TPDFNode& node,
                                   std::int32_t parentNumber, std::int32_t previousNumber,
                                   bool isLast) {
    // ObjNumber is set first because the /First, /Last and /Next numbers below are all derived
    // from it.
    node.ObjNumber = table.BeginObject(stream);
    // Widened to 64 bits so the reference sums below cannot overflow int32.
    const std::int64_t number = node.ObjNumber;
    const std::int32_t descendants = node.DescendantCount();
    std::string text = "<<\n" + ReferenceLine("/Parent", parentNumber) + TargetLine(node);
    // A non-empty UnicodeTitle takes precedence, and Title is then ignored.
    const std::string title = node.UnicodeTitle.empty()
                                  ? EncodeTextString(node.Title)
                                  : EncodeUnicodeTextString(node.UnicodeTitle);
    text += "/Title (" + title + ")\n";
    if (node.ChildCount() > 0) {
        const TPDFNode& lastChild = node.Child(node.ChildCount() - 1);
        text += ReferenceLine("/First", number + 1);
        // The last child's number is this node's number plus all its descendants minus the
        // descendants of that last child.
        text += ReferenceLine("/Last", number + descendants - lastChild.DescendantCount());
    }
    // The next sibling comes after this node's whole subtree, hence number + descendants + 1.
    if (!isLast) text += ReferenceLine("/Next", number + descendants + 1);
    if (previousNumber != 0) text += ReferenceLine("/Prev", previousNumber);
    // A node without descendants always gets /Count 0, even when Expanded is false; a negative
    // count closes the item.
    const bool open = Expanded || descendants == 0;
    text += (open ? "/Count " : "/Count -") + std::to_string(descendants) + "\n";
    // A system colour always has the high bit set, so it is never 0 and always writes /C.
    if (node.Color != 0) {
        const std::uint32_t rgb = ColorToRGB(node.Color);
        // Low byte is red: 0x0080FF gives red 255, green 128 and blue 0, written as "1 0.5 0".
        text += "/C [" +
                ColorText(static_cast<std::uint8_t>(rgb & 0xFF),
                          static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                          static_cast<std::uint8_t>((rgb >> 16) & 0xFF)) +
                "]\n";
    }
    text += FontStyleLine(node) + ">>\n";
    // The body goes out before EndObject, while Count + 1 is still this object's number.
    table.WriteBody(stream, text);
    table.EndObject(stream);
}
