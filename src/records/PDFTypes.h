#pragma once
// The output object table that numbers the objects of the file being written
// and remembers where each one begins, and the bookmark tree that can be
// written into that file as its outline.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Persistent.h"
#include "platform/Streams.h"

// Entry k holds the output offset of object k + 1. The writers advance Count
// themselves and call Grow after every increase, so that entry Count (the
// slot of the next object) always exists.
//
// The protocol for one object: Items()[Count] := stream position; write
// "<Count + 1> 0 obj\n", the body and "endobj\n"; ++Count; Grow().
// BeginObject/EndObject carry out exactly these steps.
class TPDFObjMemManager : public TPersistent {
  public:
    // Raises EInvalidOperation when either size is 0 and EOutOfMemory when
    // the block cannot be allocated. The entries are not cleared.
    TPDFObjMemManager(std::uint32_t InitialSize, std::uint32_t Delta);

    // Makes room for entry Count by adding Delta entries as often as needed;
    // keeps the entries already there. Raises EOutOfMemory (and leaves the
    // table as it was) when the block cannot be enlarged.
    void Grow();

    // Records the stream's position as the offset of object Count + 1 and
    // writes its header line; returns the object's number.
    std::int32_t BeginObject(TStream& stream);
    // Writes "endobj\n", counts the object and grows the table.
    void EndObject(TStream& stream);
    // Writes the body of the object begun last: through Sealer when one is
    // set (an encrypted output, whose strings it encrypts), else as it is.
    void WriteBody(TStream& stream, std::string_view text);
    std::function<void(std::int32_t number, std::string_view text)> Sealer;
    // Stores the stream's position in entry `index` (offsets beyond 2 GiB
    // cannot be described by the table and raise EWriteError).
    void RecordOffset(std::uint32_t index, const TStream& stream);

    std::uint32_t Capacity() const { return Capacity_; }
    std::uint32_t Delta() const { return Delta_; }
    // The block of entries; Memory and Items are the same block.
    void* Memory() const { return Block_.get(); }
    std::int32_t* Items() const { return Block_.get(); }
    std::span<std::int32_t> Entries() const { return {Block_.get(), Capacity_}; }
    // Entry `index`; an index at or beyond Capacity raises the list index error.
    std::int32_t& Item(std::uint32_t index) const;

    // Number of output objects numbered so far; written directly by the
    // writers, each increase followed by Grow.
    std::uint32_t Count = 0;

  private:
    struct FreeBlock {
        void operator()(std::int32_t* block) const { std::free(block); }
    };
    std::unique_ptr<std::int32_t, FreeBlock> Block_;
    std::uint32_t Capacity_ = 0;
    std::uint32_t Delta_ = 0;
};

// ---- Bookmark tree -----------------------------------------------------------
//
// The item properties always come in this order: Title (local text),
// DestIndex (the destination page object's entry in the output object table,
// i.e. its output number minus one; negative: no page, the item links to URI),
// Top (position on the page brought to the top of the window; negative: none),
// URI, Bold, Italic, Color (0x00BBGGRR; 0: no colour; a value with the high
// bit set names a system colour by its low byte).

class TPDFNode;

// The address an item without a page and without an address of its own links to.
inline constexpr const char* DefaultLinkURI = "https://example.com/";

// An owning list of nodes in insertion order.
class TPDFNodeList : public TPersistent {
  public:
    TPDFNodeList();
    // Frees the nodes from index 0 upwards, each with its children.
    ~TPDFNodeList() override;

    std::int32_t Count() const;
    // The node at `index`; an index outside 0 .. Count - 1 raises the list
    // index error.
    TPDFNode& Items(std::int32_t index) const;
    // Creates a node with those values and appends it.
    TPDFNode& Add(TPDFNode* Parent, const std::string& Title, std::int32_t DestIndex,
                  std::int32_t Top, const std::string& URI, bool Bold, bool Italic,
                  std::uint32_t Color);

  private:
    std::vector<std::unique_ptr<TPDFNode>> Items_;
};

// One bookmark item; it owns its children.
class TPDFNode : public TPersistent {
  public:
    // URI takes DefaultLinkURI when the item has no page and no address.
    TPDFNode(TPDFNode* Parent, const std::string& Title, std::int32_t DestIndex, std::int32_t Top,
             const std::string& URI, bool Bold, bool Italic, std::uint32_t Color);

    TPDFNode& AddChild(const std::string& Title, std::int32_t DestIndex, std::int32_t Top,
                       const std::string& URI, bool Bold, bool Italic, std::uint32_t Color);
    std::int32_t ChildCount() const { return Children.Count(); }
    TPDFNode& Child(std::int32_t index) const { return Children.Items(index); }
    // Nodes below this one at all depths, counted afresh on every call.
    std::int32_t DescendantCount() const;

    std::string Title;
    // When set, the title written instead of Title: a text that local text
    // cannot hold whole (a file name with any character).
    std::u16string UnicodeTitle;
    bool Italic;
    bool Bold;
    std::uint32_t Color;
    // The output object number given by the last WriteOutlines; 0 before.
    std::int32_t ObjNumber = 0;
    std::int32_t Top;
    std::string URI;
    TPDFNode* const Parent;  // not owned; none for top-level items
    std::int32_t DestIndex;
    TPDFNodeList Children;
};

// The tree's owner: the top-level items and the open state of all items.
class TPDFOutLineManager : public TPersistent {
  public:
    TPDFOutLineManager() = default;

    TPDFNode& Add(const std::string& Title, std::int32_t DestIndex, std::int32_t Top,
                  const std::string& URI, bool Bold, bool Italic, std::uint32_t Color);
    std::int32_t Count() const { return Items.Count(); }
    // Items at all depths.
    std::int32_t TotalCount() const;

    // Writes the outline root and one object per item at the stream's
    // position, numbered through `table` (the root is table.Count + 1, the
    // items follow depth first), and sets every node's ObjNumber. Returns the
    // root's number, or -1 without writing anything when there are no items.
    std::int32_t WriteOutlines(TStream& stream, TPDFObjMemManager& table);
    // Writes the objects of the node's children and, depth first, of
    // everything below them; the node's own object must be written already.
    void WriteChildren(TStream& stream, TPDFObjMemManager& table, TPDFNode& node);

    TPDFNodeList Items;
    // True: every item is written open; false: every item with children closed.
    bool Expanded = true;

  private:
    void WriteSiblings(TStream& stream, TPDFObjMemManager& table, const TPDFNodeList& list,
                       std::int32_t parentNumber);
    void WriteItem(TStream& stream, TPDFObjMemManager& table, TPDFNode& node,
                   std::int32_t parentNumber, std::int32_t previousNumber, bool isLast);
};

// The three numbers of an outline item's /C entry: each byte as byte / 255
// with at most two decimals and no trailing zeros ("1 0.5 0" for 255, 128, 0).
std::string ColorText(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
