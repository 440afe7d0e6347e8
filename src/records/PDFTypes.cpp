#include "records/PDFTypes.h"

#include <limits>
#include <string>

#include "platform/Errors.h"

namespace {

constexpr const char* kZeroSizeMessage = "初期サイズは0にはできません。";
constexpr const char* kOutOfMemoryMessage = "メモリが不足しています。";
constexpr const char* kOffsetTooLargeMessage = "出力ファイルが大きすぎます。";

// The entries are 32-bit signed offsets and the count is compared with
// Capacity, so the table never needs more entries than this.
constexpr std::uint64_t kMaxEntries = std::numeric_limits<std::int32_t>::max();

std::int32_t* ResizeBlock(std::int32_t* block, std::uint64_t entries) {
    return static_cast<std::int32_t*>(
        std::realloc(block, static_cast<std::size_t>(entries) * sizeof(std::int32_t)));
}

}  // namespace

TPDFObjMemManager::TPDFObjMemManager(std::uint32_t InitialSize, std::uint32_t Delta)
    : Capacity_(InitialSize), Delta_(Delta) {
    if (InitialSize == 0 || Delta == 0) throw EInvalidOperation(kZeroSizeMessage);
    if (InitialSize > kMaxEntries) throw EOutOfMemory(kOutOfMemoryMessage);
    Block_.reset(ResizeBlock(nullptr, InitialSize));
    if (!Block_) throw EOutOfMemory(kOutOfMemoryMessage);
}

void TPDFObjMemManager::Grow() {
    if (Count < Capacity_) return;
    // Whole steps of Delta, as many as make entry Count exist: a writer that
    // raised Count by more than one step must not write past the block.
    const std::uint64_t steps = (static_cast<std::uint64_t>(Count) - Capacity_) / Delta_ + 1;
    const std::uint64_t wanted = Capacity_ + steps * Delta_;
    if (wanted > kMaxEntries) throw EOutOfMemory(kOutOfMemoryMessage);
    std::int32_t* grown = ResizeBlock(Block_.get(), wanted);
    if (grown == nullptr) throw EOutOfMemory(kOutOfMemoryMessage);
    (void)Block_.release();
    Block_.reset(grown);
    Capacity_ = static_cast<std::uint32_t>(wanted);
}

std::int32_t& TPDFObjMemManager::Item(std::uint32_t index) const {
    if (index >= Capacity_) RaiseListIndexError(index);
    return Block_.get()[index];
}

void TPDFObjMemManager::RecordOffset(std::uint32_t index, const TStream& stream) {
    const std::int64_t position = stream.Position();
    if (position < 0 || position > std::numeric_limits<std::int32_t>::max())
        throw EWriteError(kOffsetTooLargeMessage);
    Item(index) = static_cast<std::int32_t>(position);
}

std::int32_t TPDFObjMemManager::BeginObject(TStream& stream) {
    RecordOffset(Count, stream);
    const std::int32_t number = static_cast<std::int32_t>(Count + 1);
    stream.WriteText(std::to_string(number) + " 0 obj\n");
    return number;
}

void TPDFObjMemManager::EndObject(TStream& stream) {
    stream.WriteText("endobj\n");
    ++Count;
    Grow();
}
