#pragma once
// The one collector: which source objects the kept pages and the document
// need, found by walking parsed values only, in the order they are written,
// with their output numbers and the plan of each unchanged object's copy.
// Private to the writer.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "analysis/XrefTable.h"
#include "writer/Emitter.h"
#include "writer/Planning.h"

// A source object written from a changed value instead of its bytes.
struct TEditedObject {
    TPdfValue Value;
    bool HasStream = false;
    std::int64_t DataStart = 0;
    std::int64_t DataLength = 0;
    std::int32_t Generation = 0;
};

// The copy of an unchanged object: its text from where its value starts
// through what closes it, with splices, then a stream's data.
struct TCopyPlan {
    std::uint32_t From = 0;
    std::uint32_t To = 0;
    bool Closed = false;  // the text ends with "endobj"
    bool HasStream = false;
    std::int64_t DataStart = 0;
    std::int64_t DataLength = 0;
    std::span<const TSplice> Splices;
    // An encrypted source: how the stream's data is encrypted there.
    TDataSource Origin;
};

class TCollector {
  public:
    // The copies are planned for what `emitter` does to strings and stream
    // data (an encrypted output, or an encrypted source written unprotected).
    TCollector(TPDFAnalyst& analyst, const TNumberMap<TRole>& roles,
               const std::unordered_map<std::int32_t, TEditedObject>& edited,
               const TEmitter& emitter);

    // The references of a parsed value in order, depth first; one that is
    // the value of a dictionary's own /Parent key is not followed.
    void AppendReferences(const TPdfValue& value, std::vector<std::int32_t>& out) const;
    // The kept page objects come first, in page order.
    void StartWith(const std::vector<std::int32_t>& keptPages);
    // Appends each candidate that is new and, before the next candidate,
    // all that it reaches.
    void Collect(const std::vector<std::int32_t>& candidates);
    // An object the planning read: its copy is planned and its references
    // kept now, so that collecting it needs no second parse.
    void Learn(std::int32_t n, const TParsedObject& object);
    // Ends the collection: each object once, numbered from `base` on.
    void Number(std::int32_t base);

    const std::vector<std::int32_t>& Objects() const { return Objects_; }
    std::size_t KeptCount() const { return KeptCount_; }
    // The output number of source object n; -1 when it is not written.
    std::int32_t OutputNumber(std::int32_t n) const;
    // How unchanged object n is copied; none when it is written as null.
    // Valid while nothing more is collected.
    std::optional<TCopyPlan> CopyPlanOf(std::int32_t n) const;

  private:
    // What is left of an object that the end of the file cut off: nothing
    // (it is whole), a whole value without its "endobj", a stream
    // dictionary with as much data as there is, or too little to write.
    enum class TCutOff { None, Value, Stream, Unreadable };

    void CollectObject(std::int32_t n, std::vector<std::int32_t>& found);
    bool PlanCopy(std::int32_t n, const TParsedObject& object, const TObjectBytes& at,
                  bool keepReferences);
    TCutOff CutOffOf(const TParsedObject& object, const TObjectBytes& at);
    void RemoveKnown(std::vector<std::int32_t>& candidates) const;
    bool Blocked(std::int32_t n) const;
    void RemoveDuplicates();

    TPDFAnalyst& Analyst_;
    TStream& Source_;
    const TNumberMap<TRole>& Roles_;
    const std::unordered_map<std::int32_t, TEditedObject>& Edited_;
    std::vector<std::int32_t> Objects_;  // the transfer list, then its final order
    std::size_t KeptCount_ = 0;
    TNumberMap<std::uint8_t> Known_;          // by source number: in the transfer list
    TNumberMap<std::int32_t> OutputNumbers_;  // by source number: first index + base
    // The copy plans, their splices end to end in one store: a plan per
    // object of the output must cost little memory.
    struct TStoredPlan {
        std::uint32_t From = 0;
        std::uint32_t To = 0;
        std::uint32_t FirstSplice = 0;
        std::uint32_t SpliceCount = 0;
        std::int64_t DataStart = 0;
        std::int64_t DataLength = 0;
        bool Closed = false;
        bool HasStream = false;
        TCryptMethod Crypt = TCryptMethod::None;
        std::int32_t Generation = 0;
        std::uint32_t FirstReference = 0;  // the references it follows, in References_
        std::uint32_t ReferenceCount = 0;
    };
    std::deque<TStoredPlan> Plans_;  // grows without copies or spare room
    std::vector<TSplice> Splices_;
    std::vector<std::int32_t> References_;
    TNumberMap<std::int32_t> PlanIndex_;  // by source number: index in Plans_, or -1
    // Where the file's last "endobj" stands, found once: only an object that
    // starts after it can be cut off.
    std::optional<std::int64_t> LastEndobj_;
    const TEmitter& Emitter_;
};
