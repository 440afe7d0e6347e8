#include "analysis/Flate.h"

#include <gtest/gtest.h>

#include "ModernPdf.h"
#include "platform/Errors.h"

namespace {

TEST(FlateTest, InflatesWithinTheLimitAndRefusesBeyondIt) {
    const std::string text(100000, 'x');
    EXPECT_EQ(InflateBounded(Deflated(text), text.size()), text);
    EXPECT_THROW(InflateBounded(Deflated(text), text.size() - 1), EReadError);
}

TEST(FlateTest, CutOffDataGivesWhatCameBeforeAndGarbageIsAnError) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += std::to_string(i) + " ";
    const std::string packed = Deflated(text);
    const std::string partial = InflateBounded(packed.substr(0, packed.size() / 2), 1 << 20);
    EXPECT_FALSE(partial.empty());
    EXPECT_EQ(text.compare(0, partial.size(), partial), 0);
    EXPECT_THROW(InflateBounded("not zlib at all", 1 << 20), EReadError);
    EXPECT_THROW(InflateBounded("", 1 << 20), EReadError);
}

TEST(FlateTest, UndoesEachPngFilter) {
    // Two rows of three bytes, one pixel byte: each filter against a known result.
    const std::string expected = std::string("\x01\x02\x03\x04\x06\x08", 6);
    struct Case {
        const char* name;
        std::string encoded;
    } cases[] = {
        {"none", std::string("\x00\x01\x02\x03\x00\x04\x06\x08", 8)},
        {"sub", std::string("\x01\x01\x01\x01\x01\x04\x02\x02", 8)},
        {"up", std::string("\x02\x01\x02\x03\x02\x03\x04\x05", 8)},
        {"average", std::string("\x03\x01\x02\x02\x03\x04\x03\x04", 8)},
        {"paeth", std::string("\x04\x01\x01\x01\x04\x03\x02\x02", 8)},
    };
    for (const Case& c : cases) EXPECT_EQ(UndoPngPredictor(c.encoded, 3, 1), expected) << c.name;
    EXPECT_THROW(UndoPngPredictor(std::string("\x07\x01\x02\x03", 4), 3, 1), EReadError);
}

// A row claimed far wider than the data is cut off by the data: the first
// row's bytes come out as they would from a row that fits.
TEST(FlateTest, CutsARowWiderThanTheData) {
    const std::string cut("\x01\x05\x01\x01", 4);  // sub: 5, 6, 7
    EXPECT_EQ(UndoPngPredictor(cut, 3, 1), "\x05\x06\x07");
    EXPECT_EQ(UndoPngPredictor(cut, std::size_t{1} << 30, 1), "\x05\x06\x07");
    EXPECT_EQ(UndoPngRows(cut, 1, 8, 1 << 24), "\x05\x06\x07");
}

}  // namespace
