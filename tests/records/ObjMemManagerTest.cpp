/*
 * Tests TPDFObjMemManager, the offset table that numbers objects while a file is written.
 * Construction rejects a zero initial size or delta. Grow extends capacity in whole delta steps
 * only once Count reaches capacity, keeps existing entries, and leaves the table unchanged when it
 * fails. Item checks its index against capacity, not Count. The last test drives the writing
 * protocol: BeginObject and EndObject number each object and record its start, and RecordOffset
 * fills reserved slots and the cross-reference offset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "records/PDFTypes.h"

namespace {

struct ZeroSizeCase {
    std::uint32_t initialSize;
    std::uint32_t delta;
};

class ObjMemManagerZeroSize : public testing::TestWithParam<ZeroSizeCase> {};

// Both sizes must be nonzero. Every case has at least one zero and must raise EInvalidOperation
// with exactly this message.
TEST_P(ObjMemManagerZeroSize, RaisesInvalidOperation) {
    const ZeroSizeCase c = GetParam();
    try {
        TPDFObjMemManager table(c.initialSize, c.delta);
        FAIL() << "no error raised";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "初期サイズは0にはできません。");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObjMemManagerZeroSize,
                         testing::Values(ZeroSizeCase{0, 10}, ZeroSizeCase{10, 0},
                                         ZeroSizeCase{0, 0}));

TEST(ObjMemManager, StartsEmptyWithTheGivenSizes) {
    const TPDFObjMemManager table(100000, 10000);
    EXPECT_EQ(table.Count, 0u);
    EXPECT_EQ(table.Capacity(), 100000u);
    EXPECT_EQ(table.Delta(), 10000u);
    // Memory and Items expose the same buffer, and Entries spans the whole capacity, not Count.
    EXPECT_EQ(table.Memory(), static_cast<void*>(table.Items()));
    EXPECT_EQ(table.Entries().size(), 100000u);
}

TEST(ObjMemManager, GrowsOneStepWhenCountReachesCapacityAndKeepsEntries) {
    TPDFObjMemManager table(2, 3);
    table.Items()[0] = 111;
    table.Items()[1] = 222;
    // Count is set directly here, because Grow reads it rather than tracking writes.
    table.Count = 2;
    // Count 2 equals capacity 2, so one step of delta 3 gives capacity 5.
    table.Grow();
    EXPECT_EQ(table.Capacity(), 5u);
    EXPECT_EQ(table.Items()[0], 111);
    EXPECT_EQ(table.Items()[1], 222);
    EXPECT_EQ(table.Memory(), static_cast<void*>(table.Items()));

    // Counts 2, 3 and 4 are all below capacity 5, so Grow keeps both the capacity and the buffer
    // address.
    for (std::uint32_t count : {2u, 3u, 4u}) {
        table.Count = count;
        const std::int32_t* before = table.Items();
        table.Grow();
        EXPECT_EQ(table.Capacity(), 5u) << "Count " << count;
        EXPECT_EQ(table.Items(), before) << "Count " << count;
    }
}

TEST(ObjMemManager, GrowBelowCapacityChangesNothing) {
    TPDFObjMemManager table(4, 2);
    table.Count = 3;
    const std::int32_t* before = table.Items();
    table.Grow();
    EXPECT_EQ(table.Capacity(), 4u);
    EXPECT_EQ(table.Items(), before);
}

TEST(ObjMemManager, GrowCatchesUpWhenCountRanAheadByMoreThanOneStep) {
    TPDFObjMemManager table(3, 2);
    // 3 + 3 × 2 = 9 is the first capacity above index 8, so Item(8) is in range.
    table.Count = 8;  // three steps of 2 are needed for entry 8 to exist
    table.Grow();
    EXPECT_EQ(table.Capacity(), 9u);
    EXPECT_NO_THROW(table.Item(table.Count) = 1);
}

TEST(ObjMemManager, FailedGrowLeavesTheTableUsable) {
    // Grow cannot meet a delta this large and raises EOutOfMemory. Capacity stays 2 and slot 1
    // keeps its value.
    TPDFObjMemManager table(2, 0xFFFFFFFFu);
    table.Items()[1] = 42;
    table.Count = 2;
    try {
        table.Grow();
        FAIL() << "no error raised";
    } catch (const EOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "メモリが不足しています。");
    }
    EXPECT_EQ(table.Capacity(), 2u);
    EXPECT_EQ(table.Items()[1], 42);
    // Index 2 is still outside capacity 2 after the failed Grow.
    EXPECT_THROW(table.Item(2), EListError);
}

TEST(ObjMemManager, ItemOutsideCapacityRaisesListIndexError) {
    const TPDFObjMemManager table(3, 1);
    EXPECT_NO_THROW(table.Item(2));
    // Valid indexes run from 0 to capacity − 1.
    EXPECT_THROW(table.Item(3), EListError);
}

// A whole write through the protocol: two reserved objects, n numbered ones,
// then the reserved ones and the cross-reference table's own offset.
TEST(ObjMemManager, ProtocolRecordsEveryObjectsOffset) {
    TMemoryStream out;
    out.WriteText("%PDF-1.4\n");
    TPDFObjMemManager table(3, 2);
    // Slots 0 and 1 are reserved for objects 1 and 2, which are written last, so numbering starts
    // at 3.
    table.Count += 2;

    std::int64_t offsets[8] = {};
    for (int i = 0; i < 5; ++i) {
        const std::int64_t where = out.Position();
        // The number is Count + 1. With Count 2 the first object is 3, and its offset goes into
        // slot 2 (number − 1).
        const std::int32_t number = table.BeginObject(out);
        offsets[number - 1] = where;
        out.WriteText("<< >>\n");
        table.EndObject(out);
        EXPECT_EQ(table.Count, static_cast<std::uint32_t>(number));
    }
    // Reserved slot k holds object k + 1, and its offset is recorded just before that object is
    // written.
    for (std::uint32_t reserved : {0u, 1u}) {
        offsets[reserved] = out.Position();
        table.RecordOffset(reserved, out);
        out.WriteText(std::to_string(reserved + 1) + " 0 obj\n<< >>\nendobj\n");
    }
    const std::int64_t xref = out.Position();
    // Slot Count, one past the last object, holds where the cross-reference table starts.
    table.RecordOffset(table.Count, out);

    // 2 reserved + 5 numbered objects = 7.
    ASSERT_EQ(table.Count, 7u);
    for (std::uint32_t k = 0; k < table.Count; ++k) {
        EXPECT_EQ(table.Items()[k], offsets[k]) << "entry " << k;
        const std::string text = out.Text().substr(static_cast<std::size_t>(offsets[k]));
        // Each recorded offset must land exactly on its "n 0 obj" header. Since the loop above
        // writes only the body, this shows BeginObject writes that header itself.
        EXPECT_EQ(text.rfind(std::to_string(k + 1) + " 0 obj\n", 0), 0u) << "entry " << k;
    }
    EXPECT_EQ(table.Items()[table.Count], xref);
}

}  // namespace
