// Which objects the kept pages bring along, in which order, and how each is
// copied: references renumbered, comments dropped, stream data untouched.

#include <gtest/gtest.h>

#include "ModernPdf.h"
#include "WriterTestSupport.h"

namespace {

// A two-page source: page 3 is kept and uses `resources` and `contents`
// (source texts), page 4 is deleted. Objects from 5 on come from `objects`.
std::string KeepFirstPage(const std::string& name, const std::string& resources,
                          const std::string& contents,
                          const std::vector<std::pair<int, std::string>>& objects,
                          std::vector<int> freed = {}) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R" +
                       (resources.empty() ? "" : "/Resources " + resources) +
                       (contents.empty() ? "" : "/Contents " + contents) + ">>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>");
    for (const auto& [n, body] : objects) pdf.Object(n, body);
    for (const int n : freed) pdf.Free(n);
    const std::string source = pdf.WriteTo(TempPath(name + ".pdf"));
    return DeletePages(source, TempPath(name + "-out.pdf"), 2, 2);
}

// The transferred objects: everything after the page object up to object 1.
std::string Transferred(const std::string& output) {
    const auto start = output.find("endobj\n") + 7;
    return output.substr(start, output.find("\n1 0 obj\n") + 1 - start);
}

std::string Stream(const std::string& dictionary, const std::string& data) {
    return "<<" + dictionary + ">>\nstream\n" + data + "\nendstream";
}

TEST(Transfer, CollectsDepthFirstInOrderOfDiscovery) {
    // The resources reach 5 (which reaches 7, which reaches 6) before 6 is
    // taken as the resources' own second candidate; 8 is named twice.
    const std::string output =
        KeepFirstPage("order", "<</A 5 0 R/B 6 0 R/C 8 0 R/D 8 0 R>>", "9 0 R",
                      {{5, "[7 0 R]"},
                       {6, "(six)"},
                       {7, "<</X 6 0 R>>"},
                       {8, "(eight)"},
                       {9, Stream("/Length 0", "")}});
    EXPECT_EQ(Transferred(output),
              "4 0 obj\n[5 0 R]\nendobj\n"
              "5 0 obj\n<</X 6 0 R>>\nendobj\n"
              "6 0 obj\n(six)\nendobj\n"
              "7 0 obj\n(eight)\nendobj\n"
              "8 0 obj\n<</Length 0>>\nstream\n\nendstream\nendobj\n");
    EXPECT_NE(output.find("/Resources <</A 4 0 R/B 6 0 R/C 7 0 R/D 7 0 R>>\n/Contents 8 0 R\n"),
              std::string::npos);
}

TEST(Transfer, ObjectsThatReferToEachOtherAreWrittenOnce) {
    const std::string output = KeepFirstPage(
        "cycle", "<</X 5 0 R>>", "", {{5, "<</Next 6 0 R>>"}, {6, "<</Back 5 0 R/Self 6 0 R>>"}});
    EXPECT_EQ(Transferred(output),
              "4 0 obj\n<</Next 5 0 R>>\nendobj\n5 0 obj\n<</Back 4 0 R/Self 5 0 R>>\nendobj\n");
}

TEST(Transfer, ObjectsOfDeletedPagesOnlyAreLeftOut) {
    const std::string source = FivePages().WriteTo(TempPath("left-out.pdf"));
    const std::string output = DeletePages(source, TempPath("left-out-out.pdf"), 2, 3);
    EXPECT_EQ(output.find("(Page 2)"), std::string::npos);
    EXPECT_EQ(output.find("(Page 3)"), std::string::npos);
    EXPECT_EQ(output.find("/Helvetica"), output.rfind("/Helvetica"));  // the shared font once
}

TEST(Transfer, CopyRulesRewriteOnlyReferences) {
    struct Case {
        const char* name;
        std::string source;    // body of object 5
        std::string expected;  // body of output object 4
    };
    const Case cases[] = {
        {"spacing and generation replaced", "[6 0 R 6  3  R 6\n0\nR]", "[5 0 R 5 0 R 5 0 R]"},
        {"numbers that are no reference", "[0 0 612 792 1 2 3.5 R 0 0 R 6 +0 R]",
         "[0 0 612 792 1 2 3.5 R 0 0 R 6 +0 R]"},
        {"leading zeros and comments in a reference", "[06 0 R 6 00 R 6 0 %c\nR]",
         "[5 0 R 5 0 R 5 0 R]"},
        {"beyond the source table is written as null", "[99 0 R 6 0 R]", "[null 5 0 R]"},
        {"generation -1 is no reference", "[6 -1 R]", "[6 -1 R]"},
        {"strings go out unchanged", "[(6 0 R % no comment) 6 0 R]",
         "[(6 0 R % no comment) 5 0 R]"},
        {"what follows an object's value is not part of it", "(six) 6 0 R", "(six)"},
        {"comment dropped with the white space before it", "<</A 1 % note\n/B 6 0 R>>",
         "<</A 1/B 5 0 R>>"},
        {"a dropped comment never joins two numbers", "[1 %c\n2]", "[1 2]"},
        {"parent outside the collection", "<</Parent 6 0 R/Kid 6 0 R>>",
         "<</Parent 5 0 R/Kid 5 0 R>>"},
    };
    for (const Case& c : cases) {
        const std::string output =
            KeepFirstPage("rules", "<</X 5 0 R>>", "", {{5, c.source}, {6, "(six)"}});
        EXPECT_EQ(Transferred(output).substr(0, Transferred(output).find("endobj\n")),
                  "4 0 obj\n" + c.expected + "\n")
            << c.name;
    }
}

TEST(Transfer, ObjectWithoutWhiteSpaceAroundItsHeader) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Contents 6 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .RawObject(5, "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Courier>>endobj\n")
        .Object(6, Stream("/Length 8", "/F1 1 Tf"));
    const std::string source = pdf.WriteTo(TempPath("tight.pdf"));
    const std::string output = DeletePages(source, TempPath("tight-out.pdf"), 2, 2);
    EXPECT_EQ(Transferred(output),
              "4 0 obj\n<</Type/Font/Subtype/Type1/BaseFont/Courier>>endobj\n"
              "5 0 obj\n" +
                  Stream("/Length 8", "/F1 1 Tf") + "\nendobj\n");
}

TEST(Transfer, ParentOfACollectedObjectIsNotFollowed) {
    // Object 5 names 7 only after /Parent: 7 is not collected, and the
    // reference to an object that is not written becomes null.
    const std::string output = KeepFirstPage(
        "parent", "<</X 5 0 R>>", "",
        {{5, "<</Parent 7 0 R/Font 6 0 R>>"}, {6, "(six)"}, {7, "<</Type/Pages/Kids[]/Count 0>>"}});
    EXPECT_EQ(Transferred(output),
              "4 0 obj\n<</Parent null/Font 5 0 R>>\nendobj\n5 0 obj\n(six)\nendobj\n");
}

TEST(Transfer, StreamDataIsCopiedByteForByte) {
    // Binary data holding what would read as a comment, a string and
    // references; the indirect /Length is collected and renumbered.
    const std::string data = std::string("%\x80\xff (6 0 R\r\n 6 0 R endobj ) \0 x", 25);
    const std::string output = KeepFirstPage("stream", "", "5 0 R",
                                             {{5, Stream("/Length 7 0 R/Filter/X", data)},
                                              {6, "(six)"},
                                              {7, std::to_string(data.size())}});
    EXPECT_EQ(Transferred(output), "4 0 obj\n" + Stream("/Length 5 0 R/Filter/X", data) +
                                       "\nendobj\n5 0 obj\n" + std::to_string(data.size()) +
                                       "\nendobj\n");
}

TEST(Transfer, WrongStreamLengthFindsTheRealEnd) {
    // The data holds a comment and a reference: with /Length taken at its
    // word, the comment would be cut out and 6 0 R collected and rewritten.
    // The copy says how long the data really is (up to "endstream", the line
    // end before it not counted, as every reader counts it), so that readers
    // find its end.
    const std::string data = "q % keep\n6 0 R 1 0 0 1 0 0 cm Q";
    for (const int length : {3, 0, -4, 200, 100000}) {
        const std::string output =
            KeepFirstPage("length", "", "5 0 R",
                          {{5, Stream("/Length " + std::to_string(length), data)}, {6, "(six)"}});
        EXPECT_EQ(
            Transferred(output),
            "4 0 obj\n" + Stream("/Length " + std::to_string(data.size()), data) + "\nendobj\n")
            << length;
    }
}

TEST(Transfer, FreeAndUndefinedObjectsBecomeNull) {
    // 6 is free (its entry holds the next free number, 0: the header) and
    // no section defined 8; both keep their numbers and are written as null.
    const std::string name = "null";
    const std::string output =
        KeepFirstPage(name, "<</A 6 0 R/B 5 0 R>>", "",
                      {{5, "[8 0 R 7 0 R]"}, {7, "(seven)"}, {9, "(nine)"}}, {6});
    EXPECT_EQ(Transferred(output),
              "4 0 obj\nnull\nendobj\n"
              "5 0 obj\n[6 0 R 7 0 R]\nendobj\n"
              "6 0 obj\nnull\nendobj\n"
              "7 0 obj\n(seven)\nendobj\n");
    EXPECT_EQ(QpdfCheck(TempPath(name + "-out.pdf")), 0);
}

TEST(Transfer, PageListedTwiceStaysConsistent) {
    // The page tree lists page 3 twice; the form names that page. Both
    // copies are written as pages, and every reference names the first.
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 3 0 R]/Count 3/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources<</XObject<</F 5 0 R>>>>/Contents 6 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(5, Stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Page 3 0 R/Length 0", ""))
        .Object(6, Stream("/Length 5", "/F Do"));
    const std::string source = pdf.WriteTo(TempPath("twice.pdf"));
    const std::string outputPath = TempPath("twice-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2);
    EXPECT_NE(output.find("/Kids [ 3 0 R 4 0 R ]\n/Count 2\n"), std::string::npos);
    for (const int page : {3, 4})
        EXPECT_NE(output.find(std::to_string(page) +
                              " 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 200 200]\n"
                              "/Resources <</XObject<</F 5 0 R>>>>\n/Contents 6 0 R\n"),
                  std::string::npos)
            << page;
    EXPECT_NE(output.find("5 0 obj\n<</Type/XObject/Subtype/Form/BBox[0 0 1 1]/Page 3 0 R"),
              std::string::npos);
    EXPECT_NE(output.find("/Info 7 0 R"), std::string::npos);
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

// The kept page's font is packed, but its entry names a page as its object
// stream: the page count reads without it, and the deletion writes it as
// null instead of failing.
TEST(Transfer, PackedObjectThatCannotBeLocatedBecomesNull) {
    ModernPdf pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>", true)
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>", true)
        .Object(3,
                "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]"
                "/Resources<</Font<</F1 7 0 R>>>>/Contents 5 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>")
        .Object(5, "<</Length 22>>\nstream\nBT /F1 12 Tf (x) Tj ET\nendstream")
        .Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", true)
        .StreamOf(7, 3);
    const std::string source = pdf.WriteTo(TempPath("unlocated.pdf"));
    const std::string outputPath = TempPath("unlocated-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2);
    EXPECT_NE(output.find("/F1 4 0 R"), std::string::npos) << output;
    EXPECT_NE(output.find("4 0 obj\nnull\nendobj\n"), std::string::npos) << output;
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

TEST(Transfer, LongReferenceChainNeedsNoDeepRecursion) {
    constexpr int kChain = 100000;
    std::vector<std::pair<int, std::string>> objects;
    for (int n = 5; n < 5 + kChain; ++n)
        objects.emplace_back(n, "<</Next " + std::to_string(n + 1) + " 0 R>>");
    objects.emplace_back(5 + kChain, "(end)");
    const std::string output = KeepFirstPage("chain", "<</X 5 0 R>>", "", objects);
    EXPECT_NE(output.find(std::to_string(4 + kChain) + " 0 obj\n(end)\nendobj\n"),
              std::string::npos);
    EXPECT_NE(output.find("/Size " + std::to_string(kChain + 6) + "\n"), std::string::npos);
}

}  // namespace
