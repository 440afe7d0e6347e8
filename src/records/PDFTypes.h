#pragma once
// The output object table that numbers the objects of the file being written
// and remembers where each one begins.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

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
