/*
 * Tests the bookmark tree and how TPDFOutLineManager writes it. Add creates top-level items and
 * AddChild creates items under a node. Each takes a title, zero-based page index, top coordinate,
 * URI, bold and italic flags, and a colour. WriteOutlines takes numbers from a TPDFObjMemManager:
 * first the root, then every item depth-first, children before later siblings. It writes one
 * object per item with its links, count and optional destination, action, colour and style. It
 * returns the root's number, or -1 with nothing written when there are no items.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PdfFixture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "records/PDFTypes.h"

namespace {

// ---- The tree ---------------------------------------------------------------------

TPDFNode& AddPage(TPDFNode& parent, const std::string& title, std::int32_t destIndex) {
    // Page leaves all use top 792, no URI, no style and colour 0.
    return parent.AddChild(title, destIndex, 792, "", false, false, 0);
}

TEST(OutLineManager, CountsItemsAtAllDepths) {
    TPDFOutLineManager outlines;
    EXPECT_EQ(outlines.Count(), 0);
    EXPECT_EQ(outlines.TotalCount(), 0);

    TPDFNode& top = outlines.Add("doc", 2, 792, "", false, false, 0);
    AddPage(top, "1", 2);
    TPDFNode& second = AddPage(top, "2", 3);
    AddPage(top, "3", 4);
    AddPage(second, "2.1", 5);
    AddPage(second, "2.2", 6);

    EXPECT_EQ(top.ChildCount(), 3);
    // DescendantCount covers every level below a node, so top has its 3 children plus second's 2,
    // which is 5.
    EXPECT_EQ(second.DescendantCount(), 2);
    EXPECT_EQ(top.DescendantCount(), 5);
    EXPECT_EQ(outlines.Count(), 1);
    // Count covers top-level items only, while TotalCount covers every item.
    EXPECT_EQ(outlines.TotalCount(), 6);
    EXPECT_EQ(&top.Child(1), &second);
    EXPECT_EQ(second.Parent, &top);
    EXPECT_EQ(top.Parent, nullptr);
    EXPECT_EQ(second.Child(0).Title, "2.1");
    // ObjNumber stays 0 until WriteOutlines assigns it.
    EXPECT_EQ(second.ObjNumber, 0);
}

TEST(OutLineManager, IndexOutsideAListRaisesTheListIndexError) {
    TPDFOutLineManager outlines;
    TPDFNode& top = outlines.Add("doc", 2, 792, "", false, false, 0);
    AddPage(top, "1", 2);
    EXPECT_NO_THROW(top.Child(0));
    EXPECT_THROW(top.Child(top.ChildCount()), EListError);
    EXPECT_THROW(top.Child(-1), EListError);
    // The manager's own item list checks its index too: with one item, index 1 is out of range.
    EXPECT_THROW(outlines.Items.Items(1), EListError);
}

// A negative page index with an empty URI falls back to DefaultLinkURI. A page index of 0 or more
// keeps the URI as given, even when empty.
TEST(OutLineManager, ItemWithoutPageAndAddressGetsTheDefaultAddress) {
    struct Case {
        std::int32_t destIndex;
        const char* uri;
        std::string expected;
    };
    const Case cases[] = {
        {-1, "", DefaultLinkURI},
        {-1, "https://example.org/a", "https://example.org/a"},
        {0, "", ""},
        {4, "https://example.org/b", "https://example.org/b"},
    };
    TPDFOutLineManager outlines;
    for (const Case& c : cases) {
        const TPDFNode& node = outlines.Add("x", c.destIndex, -1, c.uri, false, false, 0);
        EXPECT_EQ(node.URI, c.expected) << c.destIndex << " " << c.uri;
    }
}

// ---- Writing ------------------------------------------------------------------------

// The text of object n as the table locates it.
std::string ObjectText(const TMemoryStream& out, const TPDFObjMemManager& table, std::uint32_t n) {
    const std::string all = out.Text();
    const auto start = static_cast<std::size_t>(table.Items()[n - 1]);
    const std::size_t end = all.find("endobj\n", start);
    return all.substr(start, end + 7 - start);
}

TEST(WriteOutlines, WithoutItemsWritesNothing) {
    TPDFOutLineManager outlines;
    TMemoryStream out;
    TPDFObjMemManager table(100, 10);
    table.Count = 7;
    // -1 means no outline was written, and Count 7 unchanged shows no number was used.
    EXPECT_EQ(outlines.WriteOutlines(out, table), -1);
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(table.Count, 7u);
}

TEST(WriteOutlines, OneItemIsRootAndLeaf) {
    TPDFOutLineManager outlines;
    TPDFNode& item = outlines.Add("A", 4, 792, "", false, false, 0);
    TMemoryStream out;
    out.WriteText("%PDF-1.4\n");
    TPDFObjMemManager table(11, 5);
    // Count 10 makes the next object 11. Capacity 11 has no slot for object 12 until the table
    // grows.
    table.Count = 10;

    EXPECT_EQ(outlines.WriteOutlines(out, table), 11);
    EXPECT_EQ(table.Count, 12u);
    EXPECT_EQ(item.ObjNumber, 12);
    // Slot 10 holds object 11's offset, which is 9 because of the 9-character header line.
    EXPECT_EQ(table.Items()[10], 9);
    // The title is a literal string of octal-escaped two-byte units led by \376\377. Page index 4
    // becomes object 5. The root's Count of 1 covers the single open item, and the leaf's Count is
    // 0.
    EXPECT_EQ(out.Text().substr(9),
              "11 0 obj\n<<\n/Type /Outlines\n/First 12 0 R\n/Last 12 0 R\n/Count 1\n>>\nendobj\n"
              "12 0 obj\n<<\n/Parent 11 0 R\n/Dest [ 5 0 R /XYZ null 792 null ]\n"
              "/Title (\\376\\377\\000A)\n/Count 0\n>>\nendobj\n");
    EXPECT_EQ(ObjectText(out, table, 12).substr(0, 9), "12 0 obj\n");
}

// The tree the page bookmarks build: one item for the file, one leaf per page.
TEST(WriteOutlines, FileItemWithThreePages) {
    TPDFOutLineManager outlines;
    TPDFNode& file = outlines.Add("f", 2, 842, "", false, false, 0);
    AddPage(file, "1", 2);
    AddPage(file, "2", 3);
    AddPage(file, "3", 4);
    TMemoryStream out;
    TPDFObjMemManager table(100, 10);
    // Numbering starts at 21: the root, then the file item 22, then the pages 23 to 25.
    table.Count = 20;

    EXPECT_EQ(outlines.WriteOutlines(out, table), 21);
    EXPECT_EQ(table.Count, 25u);
    // Root Count 4 covers every open item, and the file item's Count 3 covers its open
    // descendants. Page indexes 2 to 4 map to objects 3 to 5. Entries come in the order Parent,
    // Dest, Title, First, Last, Next, Prev, Count. The first child has no Prev and the last has no
    // Next.
    EXPECT_EQ(out.Text(),
              "21 0 obj\n<<\n/Type /Outlines\n/First 22 0 R\n/Last 22 0 R\n/Count 4\n>>\nendobj\n"
              "22 0 obj\n<<\n/Parent 21 0 R\n/Dest [ 3 0 R /XYZ null 842 null ]\n"
              "/Title (\\376\\377\\000f)\n/First 23 0 R\n/Last 25 0 R\n/Count 3\n>>\nendobj\n"
              "23 0 obj\n<<\n/Parent 22 0 R\n/Dest [ 3 0 R /XYZ null 792 null ]\n"
              "/Title (\\376\\377\\0001)\n/Next 24 0 R\n/Count 0\n>>\nendobj\n"
              "24 0 obj\n<<\n/Parent 22 0 R\n/Dest [ 4 0 R /XYZ null 792 null ]\n"
              "/Title (\\376\\377\\0002)\n/Next 25 0 R\n/Prev 23 0 R\n/Count 0\n>>\nendobj\n"
              "25 0 obj\n<<\n/Parent 22 0 R\n/Dest [ 5 0 R /XYZ null 792 null ]\n"
              "/Title (\\376\\377\\0003)\n/Prev 24 0 R\n/Count 0\n>>\nendobj\n");
    for (std::uint32_t n = 21; n <= 25; ++n)
        EXPECT_EQ(ObjectText(out, table, n).rfind(std::to_string(n) + " 0 obj\n", 0), 0u) << n;
}

bool Has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

TEST(WriteOutlines, DeeperTreeLinksSiblingsAcrossSubtrees) {
    TPDFOutLineManager outlines;
    // Page index 0 with top 1 sends every item in this tree to object 1.
    TPDFNode& first = outlines.Add("a", 0, 1, "", false, false, 0);
    TPDFNode& inner = AddPage(first, "a1", 0);
    AddPage(inner, "a1x", 0);
    AddPage(first, "a2", 0);
    TPDFNode& second = outlines.Add("b", 0, 1, "", false, false, 0);
    AddPage(second, "b1", 0);
    TMemoryStream out;
    TPDFObjMemManager table(100, 10);

    // Root 1; a 2, a1 3, a1x 4, a2 5; b 6, b1 7.
    EXPECT_EQ(outlines.WriteOutlines(out, table), 1);
    EXPECT_EQ(table.Count, 7u);
    const std::string root = ObjectText(out, table, 1);
    // Root Count 6 covers all six items, since every level is open.
    EXPECT_TRUE(Has(root, "/First 2 0 R\n/Last 6 0 R\n/Count 6\n")) << root;
    const std::string a = ObjectText(out, table, 2);
    EXPECT_TRUE(Has(a, "/Parent 1 0 R\n")) << a;
    // a's Count 3 includes its grandchild a1x. a's Next points to b, even though a's whole subtree
    // is numbered before b.
    EXPECT_TRUE(Has(a, "/First 3 0 R\n/Last 5 0 R\n/Next 6 0 R\n/Count 3\n")) << a;
    const std::string a1 = ObjectText(out, table, 3);
    EXPECT_TRUE(Has(a1, "/Parent 2 0 R\n")) << a1;
    EXPECT_TRUE(Has(a1, "/First 4 0 R\n/Last 4 0 R\n/Next 5 0 R\n/Count 1\n")) << a1;
    EXPECT_TRUE(Has(ObjectText(out, table, 4), "/Parent 3 0 R\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 5), "/Parent 2 0 R\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 5), "/Prev 3 0 R\n/Count 0\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 6), "/First 7 0 R\n/Last 7 0 R\n/Prev 2 0 R\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 7), "/Parent 6 0 R\n"));
    EXPECT_EQ(first.ObjNumber, 2);
    EXPECT_EQ(inner.ObjNumber, 3);
    EXPECT_EQ(second.ObjNumber, 6);

    // Writing again renumbers from the table's new count.
    EXPECT_EQ(outlines.WriteOutlines(out, table), 8);
    EXPECT_EQ(second.ObjNumber, 13);
}

TEST(WriteOutlines, ClosedItemsGetNegativeCounts) {
    TPDFOutLineManager outlines;
    // With Expanded false, an item with children writes its descendant count negated. The root
    // still counts all 3 items.
    outlines.Expanded = false;
    TPDFNode& top = outlines.Add("t", 0, 1, "", false, false, 0);
    AddPage(top, "1", 0);
    AddPage(top, "2", 0);
    TMemoryStream out;
    TPDFObjMemManager table(100, 10);
    outlines.WriteOutlines(out, table);
    EXPECT_TRUE(Has(ObjectText(out, table, 1), "/Count 3\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 2), "/Count -2\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 3), "/Count 0\n"));
    EXPECT_TRUE(Has(ObjectText(out, table, 4), "/Count 0\n"));
}

struct ItemCase {
    const char* name;
    std::int32_t destIndex;
    std::int32_t top;
    std::string uri;
    bool bold;
    bool italic;
    std::uint32_t color;
    std::string expectedLines;  // between "/Parent 1 0 R\n" and ">>\n"
};

std::ostream& operator<<(std::ostream& out, const ItemCase& c) {
    return out << c.name;
}

class ItemEntriesTest : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemEntriesTest, WritesTargetColourAndStyle) {
    const ItemCase& c = GetParam();
    TPDFOutLineManager outlines;
    outlines.Add("x", c.destIndex, c.top, c.uri, c.bold, c.italic, c.color);
    TMemoryStream out;
    TPDFObjMemManager table(100, 10);
    outlines.WriteOutlines(out, table);
    EXPECT_EQ(ObjectText(out, table, 2),
              "2 0 obj\n<<\n/Parent 1 0 R\n" + c.expectedLines + ">>\nendobj\n");
}

// Every single-item case shares this title and Count 0, and optional entries follow it.
const std::string kTitle = "/Title (\\376\\377\\000x)\n/Count 0\n";

// Colour is read low byte first as red, green, blue: 0x00401A80 gives 0x80 = 128 → 0.5, 0x1A = 26
// → 0.1 and 0x40 = 64 → 0.25. A value with high byte 0xFF is not split this way. Italic writes /F
// 1, bold /F 2 and both /F 3. Colour 0 and no style write neither entry. Top -1 writes null for
// the coordinate, and parentheses and backslashes in a URI are escaped.
const ItemCase kItemCases[] = {
    {"TopZero", 6, 0, "", false, false, 0, "/Dest [ 7 0 R /XYZ null 0 null ]\n" + kTitle},
    {"NoTop", 6, -1, "", false, false, 0, "/Dest [ 7 0 R /XYZ null null null ]\n" + kTitle},
    {"Link", -1, 10, "https://example.org/x?a=1", false, false, 0,
     "/A << /S /URI /URI (https://example.org/x?a=1) >>\n" + kTitle},
    {"DefaultLink", -1, 10, "", false, false, 0,
     "/A << /S /URI /URI (" + std::string(DefaultLinkURI) + ") >>\n" + kTitle},
    {"LinkDelimitersEscaped", -1, 10, "http://h/a(b\\c", false, false, 0,
     "/A << /S /URI /URI (http://h/a\\(b\\\\c) >>\n" + kTitle},
    {"Red", 0, 5, "", false, false, 0x0000FF,
     "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/C [1 0 0]\n"},
    {"Mixed", 0, 5, "", false, false, 0x00401A80,
     "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/C [0.5 0.1 0.25]\n"},
    {"SystemHighlight", 0, 5, "", false, false, 0xFF00000D,
     "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/C [0 0.47 0.84]\n"},
    {"BoldItalic", 0, 5, "", true, true, 0,
     "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/F 3\n"},
    {"Bold", 0, 5, "", true, false, 0, "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/F 2\n"},
    {"Italic", 0, 5, "", false, true, 0, "/Dest [ 1 0 R /XYZ null 5 null ]\n" + kTitle + "/F 1\n"},
};
// The generator uses each case's name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Items, ItemEntriesTest, testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string XrefEntry(std::int32_t offset) {
    char line[32];
    // One 20-byte cross-reference line: a ten-digit offset, generation 0, the in-use marker, a
    // space and a newline.
    std::snprintf(line, sizeof line, "%010d 00000 n \n", offset);
    return line;
}

// A whole file numbered through the table, with bookmarks to its two pages,
// as an independent reader sees it.
TEST(WriteOutlines, CompleteFilePassesQpdfCheck) {
    if (RunCommand("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
    TMemoryStream out;
    out.WriteText("%PDF-1.4\n");
    TPDFObjMemManager table(3, 2);
    // Objects 1 and 2, the catalog and the page tree, are reserved, so the pages become objects 3
    // and 4.
    table.Count += 2;
    TPDFOutLineManager outlines;
    TPDFNode& file = outlines.Add("sample", 2, 792, "", false, false, 0);
    for (int page = 0; page < 2; ++page) {
        // The page index is table.Count before the page is begun, 2 and then 3, which points at
        // objects 3 and 4. The title is in the local code page and must come out as UTF-8 in
        // qpdf's JSON. The first page is bold and red, the second italic, and each top is one
        // lower than the last.
        file.AddChild("\x82\xA0 " + std::to_string(page + 1),
                      static_cast<std::int32_t>(table.Count), 792 - page, "", page == 0, page == 1,
                      page == 0 ? 0xFF0000u : 0u);
        table.BeginObject(out);
        out.WriteText("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\n");
        table.EndObject(out);
    }
    // This link has no page index, and its URI contains parentheses that must be escaped for qpdf
    // to parse the object.
    file.AddChild("link", -1, -1, "https://example.org/(x)", false, false, 0);
    const std::int32_t root = outlines.WriteOutlines(out, table);
    // The pages used 3 and 4, so the root is 5, then the file item 6 and its three children 7 to
    // 9.
    ASSERT_EQ(root, 5);

    table.RecordOffset(0, out);
    out.WriteText("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Outlines " + std::to_string(root) +
                  " 0 R >>\nendobj\n");
    table.RecordOffset(1, out);
    out.WriteText("2 0 obj\n<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>\nendobj\n");
    // The slot after the last object records where the xref table begins, which startxref reports
    // below.
    table.RecordOffset(table.Count, out);
    const std::string size = std::to_string(table.Count + 1);
    // Size is Count + 1 so it includes the free entry for object 0.
    out.WriteText("xref\n0 " + size + "\n0000000000 65535 f \n");
    for (std::uint32_t k = 0; k < table.Count; ++k) out.WriteText(XrefEntry(table.Items()[k]));
    out.WriteText("trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" +
                  std::to_string(table.Items()[table.Count]) + "\n%%EOF\n");

    const std::string path = TempPath("outlines.pdf");
    std::ofstream(path, std::ios::binary) << out.Text();
    std::string report;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "' 2>&1", &report), 0) << report;
    // Any warning fails the test too, not only a nonzero exit.
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;

    std::string json;
    RunCommand("qpdf --json --json-key=outlines '" + path + "'", &json);
    EXPECT_NE(json.find("\"title\": \"\xE3\x81\x82 2\""), std::string::npos) << json;
    // Only the second child points at the second page, so this finds that child's destination.
    EXPECT_NE(json.find("\"destpageposfrom1\": 2"), std::string::npos) << json;
}

// Each component is value / 255, printed with at most two decimals and no trailing zeros. So
// 127/255 ≈ 0.498 gives 0.5, 1/255 ≈ 0.004 gives 0, and 254/255 ≈ 0.996 gives 1.
TEST(ColorText, TwoDecimalsWithoutTrailingZeros) {
    EXPECT_EQ(ColorText(255, 128, 0), "1 0.5 0");
    struct Case {
        std::uint8_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},     {1, "0"},     {3, "0.01"},   {13, "0.05"}, {26, "0.1"},
                          {64, "0.25"}, {127, "0.5"}, {191, "0.75"}, {254, "1"},   {255, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorText(c.value, c.value, c.value),
                  std::string(c.text) + " " + c.text + " " + c.text)
            << int(c.value);
}

}  // namespace
