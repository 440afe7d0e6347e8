// The names a content stream's operators use, and everything that must not
// be taken for one.

#include "writer/ContentScanner.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using TNames = std::set<std::string>;

// Scans the whole content into a fresh TUsedNames and returns one category's names as a sorted
// set, so the comparisons ignore order and repeats. The scanner's own result, whether the content
// was read to its end, is dropped here.
TNames Used(std::string_view content, TResourceCategory category) {
    TUsedNames used;
    ScanContentResources(content, used);
    return TNames(used[category].begin(), used[category].end());
}

// Names keep their slash and have #-escapes decoded, so /Fm#202 is taken as "/Fm 2". Only a name
// operand of the listed operator counts: /Pattern before cs is not a pattern, a scn with numbers
// alone adds nothing, and a BDC whose properties are an inline dictionary adds nothing to
// Properties.
TEST(ContentScanner, EachOperatorNamesItsCategory) {
    struct Case {
        const char* content;
        TResourceCategory category;
        TNames names;
    };
    const Case cases[] = {
        {"q /Im1 Do Q /Fm#202 Do", TResourceCategory::XObject, {"/Im1", "/Fm 2"}},
        {"BT /F1 12 Tf (x) Tj /F2 9.5 Tf ET", TResourceCategory::Font, {"/F1", "/F2"}},
        {"/GS1 gs", TResourceCategory::ExtGState, {"/GS1"}},
        {"/CS1 cs /CS2 CS /DeviceRGB cs",
         TResourceCategory::ColorSpace,
         {"/CS1", "/CS2", "/DeviceRGB"}},
        {"/Pattern cs /P1 scn 0.5 0 0 /P2 SCN 1 0 0 scn",
         TResourceCategory::Pattern,
         {"/P1", "/P2"}},
        {"/Sh1 sh", TResourceCategory::Shading, {"/Sh1"}},
        {"/OC /MC1 BDC EMC /Span <</ActualText (x)>> BDC EMC /Tag /MC2 DP",
         TResourceCategory::Properties,
         {"/MC1", "/MC2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Used(c.content, c.category), c.names) << c.content;
}

// X1 and X2 sit in strings, X3 in an array, X4 and X5 in a dictionary and X6 in a comment. The hex
// string and the 3 are no names, and re takes /X8 and /X9, leaving the Do after it with nothing.
// The stray ] does not clear /X10 from the operand stack, so that Do still counts it.
TEST(ContentScanner, OperandsThatAreNoUse) {
    // Names inside strings, arrays, dictionaries and comments; an operator
    // whose operand is no name; a name left on the stack by another operator.
    const std::string content =
        "(/X1 Do) Tj [(/X2 Do) 5 /X3] TJ <</X4 /X5>> pop % /X6 Do\n"
        "<2F5837> Tj 3 Do /X8 /X9 re Do /X10 ] Do";
    EXPECT_EQ(Used(content, TResourceCategory::XObject), (TNames{"/X10"}));
}

// The first EI is followed by the bytes 0x80 0x81 rather than whitespace, so it is not taken as
// the end. /F9 and /X1 stay hidden in the data, which ends at the EI before /Im2 Do. Both /CS and
// /ColorSpace name the colour space.
TEST(ContentScanner, InlineImagesNameTheirColourSpaceAndHideTheirData) {
    // The data holds bytes that read as operators; it ends at an EI that
    // stands alone with text after it.
    const std::string content = std::string("BI /W 4 /H 1 /CS /CS1 /BPC 8 ID /F9 Tf EI") +
                                "\x80\x81" + " /X1 Do EI /Im2 Do" +
                                " BI /W 1 /H 1 /ColorSpace /CS2 ID x EI /F1 1 Tf";
    EXPECT_EQ(Used(content, TResourceCategory::ColorSpace), (TNames{"/CS1", "/CS2"}));
    EXPECT_EQ(Used(content, TResourceCategory::XObject), (TNames{"/Im2"}));
    EXPECT_EQ(Used(content, TResourceCategory::Font), (TNames{"/F1"}));
}

// Where inline image data ends, and whether the content reads to its end.
TEST(ContentScanner, InlineImageDataEnds) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string content;
        TNames fonts;
        bool complete;
    };
    // With /L or /Length 13 the data is exactly "a EI /F0 9 Tf", so the first EI is skipped. A
    // length of 40 runs past the content and is ignored, leaving the EI search to decide. complete
    // is false when no EI ends the data, or when there is no ID at all.
    const Case cases[] = {
        {"Shift_JIS text right after",
         "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI BT /F1 9 Tf (\x93\xfa\x96\x7b) Tj ET"s,
         {"/F1"},
         true},
        {"Latin-1 text right after",
         "BI /W 1 /H 1 ID x EI (\xe9t\xe9) Tj /F2 9 Tf"s,
         {"/F2"},
         true},
        {"CID string with control bytes",
         "BI /W 1 /H 1 ID x EI /F3 9 Tf (\x00\x01\x00\x1f) Tj"s,
         {"/F3"},
         true},
        {"EI in the data, then binary",
         "BI /W 4 /H 1 ID a EI \x80\xfe\x01 EI /F4 9 Tf"s,
         {"/F4"},
         true},
        {"EI in the data, then no operator",
         "BI /W 4 /H 1 ID a EI zz /F0 9 Tf EI /F5 9 Tf"s,
         {"/F5"},
         true},
        {"the length says where",
         "BI /W 13 /H 1 /L 13 ID a EI /F0 9 Tf EI /F6 9 Tf"s,
         {"/F6"},
         true},
        {"/Length too", "BI /W 13 /H 1 /Length 13 ID a EI /F0 9 Tf EI /F7 9 Tf"s, {"/F7"}, true},
        {"a wrong length is passed over", "BI /W 1 /H 1 /L 40 ID x EI /F8 9 Tf"s, {"/F8"}, true},
        {"a long string right after",
         "BI /W 1 /H 1 ID x EI (" + std::string(3000, '\x90') + ") Tj /F1 9 Tf",
         {"/F1"},
         true},
        {"at the end of the content", "/F9 9 Tf BI /W 1 /H 1 ID x EI"s, {"/F9"}, true},
        {"no end",
         "/F1 9 Tf BI /W 1 /H 1 ID x\x80"
         "EI /F2 9 Tf"s,
         {"/F1"},
         false},
        {"no data", "/F1 9 Tf BI /W 1 /H 1"s, {"/F1"}, false},
    };
    for (const Case& c : cases) {
        TUsedNames used;
        EXPECT_EQ(ScanContentResources(c.content, used), c.complete) << c.name;
        EXPECT_EQ(
            TNames(used[TResourceCategory::Font].begin(), used[TResourceCategory::Font].end()),
            c.fonts)
            << c.name;
    }
}

// Each string breaks off inside a string, dictionary, array, inline image or token. Only the
// absence of an exception is checked, not which names were found.
TEST(ContentScanner, DamagedContentEndsQuietly) {
    for (const std::string content :
         {"(unclosed /F1 Tf", "<</A (x", "[1 2", "BI /CS /C ID \x01\x02", "/", "<", "]>>}{)"})
        EXPECT_NO_THROW(Used(content, TResourceCategory::Font)) << content;
}

}  // namespace
