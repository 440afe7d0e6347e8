/*
 * Entries for numbers below the limit given to Reset sit in a vector that grows on demand, and the
 * rest in a hash map. Reset empties both and sets that limit. Set and DefineIfNew write through
 * Slot, which picks the store, and raise the declared size to the number plus one. At answers any
 * number without creating an entry, giving a shared None entry for numbers no section wrote.
 */
#include "analysis/XrefTable.h"

#include <algorithm>

namespace {
// The empty entry (Kind None, Value -1) returned by reference for negative numbers and for numbers
// neither store holds.
const TXrefEntry kNoEntry{};
}

void TXrefTable::Reset(std::int64_t denseLimit) {
    Dense_.clear();
    // shrink_to_fit gives back the memory of a large earlier table instead of keeping it across
    // files.
    Dense_.shrink_to_fit();
    Sparse_.clear();
    DenseLimit_ = denseLimit;
    Size_ = -1;
}

void TXrefTable::Declare(std::int64_t size) {
    // Sizes only grow: a smaller declaration from another section leaves the largest one in place.
    if (size > Size_) Size_ = static_cast<std::int32_t>(size);
}

const TXrefEntry& TXrefTable::At(std::int32_t n) const {
    if (n < 0) return kNoEntry;
    // A number inside the vector is answered there even when its entry is None; the map is
    // searched only beyond it.
    if (static_cast<std::size_t>(n) < Dense_.size()) return Dense_[static_cast<std::size_t>(n)];
    const auto found = Sparse_.find(n);
    return found == Sparse_.end() ? kNoEntry : found->second;
}

TXrefEntry* TXrefTable::Slot(std::int32_t n) {
    if (n < 0) return nullptr;
    // Example: with 100 entries, a limit of 130 and n = 120, wanted is max(121, 150) = 150, capped
    // at 130.
    if (n < DenseLimit_) {
        if (static_cast<std::size_t>(n) >= Dense_.size()) {
            // Grow geometrically, but never past the limit.
            const std::size_t wanted = std::max<std::size_t>(static_cast<std::size_t>(n) + 1,
                                                             Dense_.size() + Dense_.size() / 2);
            Dense_.resize(std::min<std::size_t>(wanted, static_cast<std::size_t>(DenseLimit_)));
        }
        return &Dense_[static_cast<std::size_t>(n)];
    }
    // Numbers at or past the limit get a default None entry created in the map.
    return &Sparse_[n];
}

void TXrefTable::DefineIfNew(std::int32_t n, const TXrefEntry& entry) {
    const TXrefEntry& current = At(n);
    // Only a free entry of the same section may be overwritten, and only by an in-stream entry;
    // any other existing entry stays, so the first definition of a number keeps it.
    const bool fillsFree = current.Kind == TXrefEntry::TKind::Free &&
                           current.Section == entry.Section &&
                           entry.Kind == TXrefEntry::TKind::InStream;
    if (current.Kind != TXrefEntry::TKind::None && !fillsFree) return;
    Set(n, entry);
}

void TXrefTable::Set(std::int32_t n, const TXrefEntry& entry) {
    if (TXrefEntry* slot = Slot(n)) *slot = entry;
    // Every write raises the declared size to at least n + 1, even without a /Size from the
    // section.
    Declare(static_cast<std::int64_t>(n) + 1);
}
