#include <gtest/gtest.h>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

TStringList Pages(TPDFAnalyst& analyst) {
    TStringList list;
    analyst.GetPageList(&list);
    return list;
}

std::string Load(TPDFAnalyst& analyst, const PdfFixture& pdf, const std::string& name) {
    try {
        analyst.LoadFromFile(pdf.WriteTo(TempPath(name)));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(PageTree, ListsPagesDepthFirstInKidOrder) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 3>>")
        .Object(3, "<</Type/Pages/Parent 2 0 R/Kids[5 0 R 6 0 R]/MediaBox[0 0 100 200]>>")
        .Object(4, "<</Type/Pages/Parent 2 0 R/Kids 8 0 R>>")
        .Object(5, "<</Type/Page/Parent 3 0 R>>")
        .Object(6, "<</Type/Page/Parent 3 0 R/MediaBox [1 2 3 4]>>")
        .Object(7, "<</Type/Page/Parent 4 0 R>>")
        .Object(8, "[7 0 R]")
        .Object(9, "<</Type/Page/Parent 3 0 R/MediaBox null>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "tree.pdf"), "");
    EXPECT_EQ(analyst.PageCount(), 3);
    EXPECT_EQ(Pages(analyst), (TStringList{"5", "6", "7"}));

    const std::int64_t before = analyst.Stream()->Position();
    std::string box;
    analyst.GetMediaBox(5, box);
    EXPECT_EQ(box, "[0 0 100 200]");  // inherited from the parent
    analyst.GetMediaBox(6, box);
    EXPECT_EQ(box, " [1 2 3 4]");  // its own, although the parent has one
    analyst.GetMediaBox(7, box);
    EXPECT_EQ(box, "");  // none in the whole ancestry
    analyst.GetMediaBox(9, box);
    EXPECT_EQ(box, "[0 0 100 200]");  // null counts as none: inherited
    analyst.GetMediaBox(99, box);
    EXPECT_EQ(box, "");
    EXPECT_EQ(analyst.Stream()->Position(), before);
}

// The pages shown and deleted are those the walk finds; the root's /Count
// is kept only to compare.
TEST(PageTree, CountIsTheNumberOfLeavesFound) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Count 1 /Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 9 0 R>>")
        .Object(3, "<</Type/Page>>")
        .Object(4, "<</Type/Page>>")
        .Object(5, "<</Type/Page>>")
        .Object(6, "<</Type/Page>>")
        .Object(9, "12");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "count.pdf"), "");
    EXPECT_EQ(analyst.PageCount(), 4);
    EXPECT_EQ(analyst.DeclaredPageCount(), 12);  // the last /Count, through its reference
    EXPECT_EQ(Pages(analyst).size(), 4u);
}

// A node with /Kids is an inner node whatever its /Type says; a node
// without /Kids is a page unless its /Type says otherwise; white space of
// every kind ends a name, and only the node's own keys count.
TEST(PageTree, LeavesAreTheNodesWithoutKids) {
    PdfFixture pdf;
    pdf.Object(1, "<</Pages 2 0 R>>")
        .Object(2, "<</Kids[3 0 R]/Count 2>>")
        .Object(3, "<</Kids[4 0 R]/Type/Page>>")
        .Object(4, "<</Type/Page>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "pagekids.pdf"), "");
    EXPECT_EQ(Pages(analyst), (TStringList{"4"}));

    PdfFixture odd;
    odd.Object(1, "<</Type/Catalog/Pages\t2 0 R>>")
        .Object(2, "<</Type/Pages/Count\f5/Kids[3\t0\tR 4 0 R 5 0 R 6 0 R 7 0 R]>>")
        .Object(3, std::string("<</Type/Page\t/Parent 2 0 R>>"))
        .Object(4, std::string("<</Type/Page\0/Parent 2 0 R>>", 29))
        .Object(5, "<</Parent 2 0 R/MediaBox[0 0 9 9]>>")
        .Object(6, "<</Annots[<</Type/Pages/Kids[9 0 R]>>]/T(a (nested) /Kids[9 0 R])/Type/Page>>")
        .Object(7, "<</Type/Pages/Kids[]/Count 0>>")
        .Object(9, "<</Type/Page>>");
    ASSERT_EQ(Load(analyst, odd, "odd-leaves.pdf"), "");
    EXPECT_EQ(Pages(analyst), (TStringList{"3", "4", "5", "6"}));
    EXPECT_EQ(analyst.PageCount(), 4);
    EXPECT_EQ(analyst.DeclaredPageCount(), 5);
}

TEST(PageTree, SkipsStringsAndStreamsWhileLookingForNames) {
    PdfFixture pdf;
    pdf.Object(1, "<</Title(/Pages 9 0 R)/Pages 2 0 R>>")
        .Object(2, "<</Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Length 12>>stream\r\n/Type/Page  \nendstream")
        .Object(4, "<</Type/Page>>");
    std::string bytes = pdf.Build();
    TPDFAnalyst analyst;
    // Object 3 hides "/Page" inside its stream data: a stream is no page.
    ASSERT_EQ(Load(analyst, pdf, "hidden.pdf"), "");
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(Pages(analyst), TStringList{});
}

// Trees that loop or share nodes must end, and deep ones must not exhaust
// the stack.
TEST(PageTree, LoopsAndSharedNodesEndTheWalk) {
    PdfFixture pdf;
    pdf.Object(1, "<</Pages 2 0 R>>")
        .Object(2, "<</Kids[3 0 R 2 0 R 4 0 R 4 0 R]/Count 3>>")
        .Object(3, "<</Kids[2 0 R 5 0 R]>>")
        .Object(4, "<</Kids[5 0 R]>>")
        .Object(5, "<</Type/Page/Parent 6 0 R>>")
        .Object(6, "<</Parent 7 0 R>>")
        .Object(7, "<</Parent 6 0 R>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "loop.pdf"), "");
    // A node that is its own ancestor ends that branch; a node shared by two
    // parents gives its pages each time: 5 under 3, then under 4 twice.
    EXPECT_EQ(Pages(analyst), (TStringList{"5", "5", "5"}));
    std::string box;
    analyst.GetMediaBox(5, box);  // the /Parent loop ends the search
    EXPECT_EQ(box, "");
}

TEST(PageTree, DuplicatePageReferencesAreListedEachTime) {
    PdfFixture pdf;
    pdf.Object(1, "<</Pages 2 0 R>>")
        .Object(2, "<</Kids[3 0 R 3 0 R]/Count 2>>")
        .Object(3, "<</Type/Page>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "dup.pdf"), "");
    EXPECT_EQ(Pages(analyst), (TStringList{"3", "3"}));
}

TEST(PageTree, DeepTreesAndLongParentChainsDoNotOverflowTheStack) {
    constexpr int depth = 20000;
    PdfFixture pdf;
    pdf.Object(1, "<</Pages 2 0 R>>");
    pdf.Object(2, "<</Kids[3 0 R]/MediaBox[0 0 5 5]>>");
    for (int n = 3; n < depth; ++n)
        pdf.Object(n, "<</Kids[" + std::to_string(n + 1) + " 0 R]/Parent " + std::to_string(n - 1) +
                          " 0 R>>");
    pdf.Object(depth, "<</Type/Page/Parent " + std::to_string(depth - 1) + " 0 R>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "deep.pdf"), "");
    EXPECT_EQ(Pages(analyst), TStringList{std::to_string(depth)});
    std::string box;
    analyst.GetMediaBox(depth, box);
    EXPECT_EQ(box, "[0 0 5 5]");  // inherited across the whole chain
}

TEST(PageTree, RebuildsForNodesThatAreNotWhereTheTableSays) {
    PdfFixture pdf;
    pdf.Object(1, "<</Pages 2 0 R>>")
        .Object(2, "<</Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page>>")
        .ShiftOffset(3, 2);
    TPDFAnalyst analyst;
    EXPECT_EQ(Load(analyst, pdf, "shifted-page.pdf"), "");
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(Pages(analyst), (TStringList{"3"}));

    PdfFixture freeKid;
    freeKid.Object(1, "<</Pages 2 0 R>>").Object(2, "<</Kids[3 0 R]/Count 1>>").Free(3);
    // A kid the table marks free is sought in the file; where there is none,
    // the kid is missing and the tree has no page.
    EXPECT_EQ(Load(analyst, freeKid, "free-kid.pdf"), "");
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), 0);
}

TEST(GetPageList, RaisesWithoutAFile) {
    TPDFAnalyst analyst;
    try {
        analyst.GetPageList(nullptr);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "ストリームが不正です。");
    }
}

}  // namespace

namespace {

// Nodes that all name one shared /Kids array would make the walk quadratic.
TEST(PageTree, RefusesNodesThatShareAKidsArrayBeyondABudget) {
    constexpr int nodes = 3000;
    PdfFixture pdf;
    std::string array = "[";
    for (int n = 4; n < 4 + nodes; ++n) array += std::to_string(n) + " 0 R ";
    pdf.Object(1, "<</Pages 2 0 R>>").Object(2, "<</Kids 3 0 R/Count 1>>").Object(3, array + "]");
    for (int n = 4; n < 4 + nodes; ++n) pdf.Object(n, "<</Kids 3 0 R>>");
    TPDFAnalyst analyst;
    EXPECT_EQ(Load(analyst, pdf, "shared-kids.pdf"), "オブジェクトIDが不正です。");
}

}  // namespace

namespace {

// Names spelt with #xx escapes are the names they decode to, for keys and
// values alike: every page below counts, in order.
TEST(PageTree, ReadsEscapedNames) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/P#61ges 2 0 R>>")
        .Object(2, "<</Type/Pages/K#69ds[3 0 R 4 0 R 7 0 R]/Count 4>>")
        .Object(3, "<</Type/P#61ge/Parent 2 0 R/MediaBox[0 0 1 1]>>")
        .Object(4, "<</T#79pe/Pag#65s/Parent 2 0 R/K#69ds[5 0 R 6 0 R]>>")
        .Object(5, "<</Type/Page/Parent 4 0 R/M#65diaBox[0 0 5 5]>>")
        .Object(6, "<</Type/P#61ge/Parent 4 0 R>>")
        .Object(7, "<</Type/#50age/Parent 2 0 R>>");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "escaped-names.pdf"), "");
    EXPECT_EQ(Pages(analyst), (TStringList{"3", "5", "6", "7"}));
    std::string box;
    analyst.GetMediaBox(5, box);
    EXPECT_EQ(box, "[0 0 5 5]");
}

}  // namespace

namespace {

// Pages written as direct dictionaries inside /Kids are pages like any
// other, in their place among the referenced ones, and inherit from the
// node that holds them.
TEST(PageTree, ReadsPagesWrittenInsideKids) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2,
                "<</Type/Pages/MediaBox[0 0 7 7]/Count 3/Kids[3 0 R %c\n"
                "<</Type/Page/Contents 4 0 R>> <</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Length 0>>stream\n\nendstream");
    TPDFAnalyst analyst;
    ASSERT_EQ(Load(analyst, pdf, "direct-kids.pdf"), "");
    const TStringList pages = Pages(analyst);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], "3");
    std::string box;
    analyst.GetMediaBox(std::stoi(pages[1]), box);
    EXPECT_EQ(box, "[0 0 7 7]");
    analyst.GetMediaBox(std::stoi(pages[2]), box);
    EXPECT_EQ(box, "[0 0 9 9]");
    // Each held page reads as an object of its own number.
    const auto object = analyst.GetObjectStream(std::stoi(pages[1]));
    std::string text(static_cast<std::size_t>(object->Size()), '\0');
    object->ReadBuffer(text.data(), text.size());
    EXPECT_EQ(text.rfind(pages[1] + " 0 obj\n<</Parent 2 0 R/Type/Page/Contents 4 0 R>>", 0), 0u)
        << text;
}

}  // namespace

namespace {

// Every way /Kids may name the kids: an array of references (comments may
// stand between a reference's tokens), an array object by reference, or a
// single page by reference. Numbers outside the table and incomplete
// references name nothing.
TEST(PageTree, ReadsKidsInEveryForm) {
    struct Case {
        const char* kids;
        TStringList expected;
    };
    const Case cases[] = {
        {"[3 0 R 4 0 R]", {"3", "4"}},
        {"8 0 R", {"3", "4"}},
        {"9 0 R", {"9"}},
        {"99 0 R", {}},
        {"[3 0 R 99 0 R 4]", {"3"}},
        {"[3 % four\n 0 R 9 0 R]", {"3", "9"}},
        {"[03 0 R 4 00 R]", {"3", "4"}},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, std::string("<</Type/Pages/Count 2/Kids ") + c.kids + ">>")
            .Object(3, "<</Type/Page/Parent 2 0 R>>")
            .Object(4, "<</Type/Page/Parent 2 0 R>>")
            .Object(8, "[3 0 R 4 0 R 99 0 R]")
            .Object(9, "<</Type/Page/Parent 2 0 R>>");
        TPDFAnalyst analyst;
        ASSERT_EQ(Load(analyst, pdf, "kids.pdf"), "") << c.kids;
        EXPECT_EQ(Pages(analyst), c.expected) << c.kids;
    }
}

}  // namespace
