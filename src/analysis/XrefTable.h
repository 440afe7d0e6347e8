#pragma once
// Where each object of a source file is: the cross-reference information of
// every section read (classic tables, cross-reference streams, or a rebuild
// by scanning), in one table. Real files number their objects densely; a
// few numbers far beyond the file's size (sparse numbering) are held in a
// hash map, so that no table is sized by a number a file merely claims.

#include <cstdint>
#include <unordered_map>
#include <vector>

struct TXrefEntry {
    enum class TKind : std::uint8_t { None, Free, InFile, InStream, Held };
    // InFile: the offset of the object's header; Free: the next free number
    // as the entry gives it; InStream: the number of the object stream;
    // Held: which of the analyst's held objects it is (a page written as a
    // direct dictionary inside /Kids, given a number of its own).
    std::int64_t Value = -1;
    std::int32_t Index = 0;     // InStream: the object's index in its stream
    std::uint16_t Section = 0;  // which section defined it (0: the newest)
    TKind Kind = TKind::None;
};

class TXrefTable {
  public:
    void Reset(std::int64_t denseLimit);
    // Highest number any section declared, plus one; -1 before any.
    std::int32_t Size() const { return Size_; }
    void Declare(std::int64_t size);
    // The entry of n; a None entry when no section defined it.
    const TXrefEntry& At(std::int32_t n) const;
    // Sets n's entry when no newer section defined it; a free entry of the
    // same section may be replaced (a hybrid file's stream fills in the
    // objects its table marks free).
    void DefineIfNew(std::int32_t n, const TXrefEntry& entry);
    void Set(std::int32_t n, const TXrefEntry& entry);
    // Numbers below this are held in a vector: the size per-number vectors
    // of readers may take.
    std::size_t DenseSize() const { return Dense_.size(); }

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (std::size_t n = 0; n < Dense_.size(); ++n)
            if (Dense_[n].Kind != TXrefEntry::TKind::None)
                visit(static_cast<std::int32_t>(n), Dense_[n]);
        for (const auto& [n, entry] : Sparse_) visit(n, entry);
    }

  private:
    TXrefEntry* Slot(std::int32_t n);
    std::vector<TXrefEntry> Dense_;
    std::unordered_map<std::int32_t, TXrefEntry> Sparse_;
    std::int64_t DenseLimit_ = 0;
    std::int32_t Size_ = -1;
};

// A value per object number, dense where the table is dense.
template <typename T>
class TNumberMap {
  public:
    TNumberMap() = default;
    TNumberMap(std::size_t denseSize, T fill) : Dense_(denseSize, fill), Fill_(fill) {}
    T& operator[](std::int32_t n) {
        if (static_cast<std::size_t>(n) < Dense_.size()) return Dense_[static_cast<std::size_t>(n)];
        return Sparse_.try_emplace(n, Fill_).first->second;
    }
    T Get(std::int32_t n) const {
        if (static_cast<std::size_t>(n) < Dense_.size()) return Dense_[static_cast<std::size_t>(n)];
        const auto found = Sparse_.find(n);
        return found == Sparse_.end() ? Fill_ : found->second;
    }
    void Reset(std::size_t denseSize, T fill) {
        Dense_.assign(denseSize, fill);
        Sparse_.clear();
        Fill_ = fill;
    }

  private:
    std::vector<T> Dense_;
    std::unordered_map<std::int32_t, T> Sparse_;
    T Fill_{};
};
