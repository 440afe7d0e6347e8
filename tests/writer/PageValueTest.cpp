// What a kept page object is written from: only the page dictionary's own
// top-level keys count, a value of the wrong kind counts as absent, and
// nothing names an object that is not written.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"

namespace {

// The first page object of an output file.
std::string FirstPageObject(const std::string& output) {
    const auto start = output.find("3 0 obj\n");
    return output.substr(start, output.find("endobj\n", start) + 7 - start);
}

// Node 2 gives its pages a box, a rotation and resources; page 4 comes
// first and is deleted; page 3, kept, is `page`.
std::string KeepPage(const std::string& name, const std::string& page, std::string* outputPath) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2,
                "<</Type/Pages/Kids[4 0 R 3 0 R]/Count 2/MediaBox[0 0 300 400]/Rotate 90"
                "/Resources<</Font<</F1 6 0 R>>>>>>")
        .Object(3, page)
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(5, "<</Length 35>>\nstream\nBT /F1 12 Tf 20 20 Td (Kept) Tj ET\nendstream")
        .Object(6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
        .Object(9, "<</FT/Tx/T(field)>>");
    const std::string source = pdf.WriteTo(TempPath(name + ".pdf"));
    *outputPath = TempPath(name + "-out.pdf");
    return DeletePages(source, *outputPath, 1, 1);
}

TEST(PageValues, KeysInsideNestedValuesAreNotThePagesOwn) {
    struct Case {
        const char* name;
        const char* page;
    };
    const Case cases[] = {
        // A direct annotation's /Contents before the page's own.
        {"annotation contents first",
         "<</Type/Page/Annots[<</Subtype/Text/Rect[0 0 9 9]/Contents(a note)>>]"
         "/Contents 5 0 R/Parent 2 0 R>>"},
        // A direct widget's /Parent after the page's own.
        {"widget parent last",
         "<</Type/Page/Parent 2 0 R/Contents 5 0 R"
         "/Annots[<</Subtype/Widget/Rect[0 0 9 9]/Parent 9 0 R/Rotate 0>>]>>"},
        // Keys of a nested dictionary and inside a string that holds
        // parentheses.
        {"nested dictionary and string",
         "<</Type/Page/PieceInfo<</X<</Resources<<>>/MediaBox[0 0 1 1]/Rotate 180>>>>"
         "/Title(a (nested) /Contents 6 0 R string)/Parent 2 0 R/Contents 5 0 R>>"},
    };
    for (const Case& c : cases) {
        std::string outputPath;
        const std::string page = FirstPageObject(KeepPage("nested", c.page, &outputPath));
        EXPECT_NE(page.find("/MediaBox [0 0 300 400]\n/Resources <</Font<</F1 4 0 R>>>>\n"
                            "/Contents 5 0 R\n/Rotate 90\n"),
                  std::string::npos)
            << c.name << "\n"
            << page;
        std::string report;
        EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << c.name << "\n" << report;
        EXPECT_NE(PageText(outputPath, 1).find("Kept"), std::string::npos) << c.name;
    }
}

TEST(PageValues, UnusableValuesCountAsAbsent) {
    struct Case {
        const char* name;
        const char* entries;
        const char* lines;  // the page object's lines after /Parent up to /Rotate
    };
    const Case cases[] = {
        {"contents null", "/Contents null",
         "/MediaBox [0 0 300 400]\n/Resources <</Font <<>>>>\n/Rotate 90\n"},
        {"contents a number", "/Contents 12",
         "/MediaBox [0 0 300 400]\n/Resources <</Font <<>>>>\n/Rotate 90\n"},
        {"resources, box and rotation of the wrong kind",
         "/Resources 12/MediaBox null/Rotate/Ninety/Contents 5 0 R",
         "/MediaBox [0 0 300 400]\n/Resources <</Font<</F1 4 0 R>>>>\n/Contents 5 0 R\n"
         "/Rotate 90\n"},
    };
    for (const Case& c : cases) {
        std::string outputPath;
        const std::string page = FirstPageObject(KeepPage(
            "unusable", std::string("<</Type/Page/Parent 2 0 R") + c.entries + ">>", &outputPath));
        EXPECT_EQ(page.substr(0, page.find("/Rotate")),
                  std::string("3 0 obj\n<<\n/Type /Page\n"
                              "/Parent 2 0 R\n") +
                      std::string(c.lines).substr(0, std::string(c.lines).find("/Rotate")))
            << c.name;
        std::string report;
        EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << c.name << "\n" << report;
    }
}

// A node whose kids all lead back to itself or to a node above it is read
// as a page; written as one, it keeps none of the tree's keys, so that the
// output's tree has no loop.
TEST(PageValues, NodeReadAsAPageLosesItsTreeKeys) {
    for (const char* kids : {"[3 0 R]", "[2 0 R]", "[3 0 R 2 0 R]"}) {
        std::string outputPath;
        const std::string page = FirstPageObject(KeepPage(
            "looping-node",
            std::string("<</Type/Pages/Kids") + kids + "/Count 1/Parent 2 0 R/Contents 5 0 R>>",
            &outputPath));
        EXPECT_EQ(page.find("/Kids"), std::string::npos) << kids << "\n" << page;
        EXPECT_EQ(page.find("/Count"), std::string::npos) << kids << "\n" << page;
        std::string report;
        EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << kids << "\n" << report;
        EXPECT_NE(PageText(outputPath, 1).find("Kept"), std::string::npos) << kids;
    }
}

std::string MediaBoxOf(const std::string& path) {
    std::string report;
    RunCommand("pdfinfo -box -f 1 -l 1 '" + path + "' 2>/dev/null | grep MediaBox", &report);
    return report.substr(report.find(':') + 1);
}

// A number of a media box may be given by reference, and so may the whole
// box (objects 6 and 7 hold 842 and 595): the box reads in the output as in
// the source, and page bookmarks point at its top.
TEST(PageValues, BoxNumbersGivenByReference) {
    struct Case {
        const char* name;
        const char* node;  // the node's own entries
        const char* page;  // the kept page's own entries
    };
    const Case cases[] = {
        {"the page's own box", "", "/MediaBox[0 0 595 6 0 R]"},
        {"a box inherited from the node", "/MediaBox[0 0 7 0 R 6 0 R]", ""},
        {"a box by reference holding references", "", "/MediaBox 9 0 R"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, std::string("<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2") + c.node + ">>")
            .Object(3, std::string("<</Type/Page/Parent 2 0 R/Contents 5 0 R") + c.page + ">>")
            .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>")
            .Object(5, "<</Length 14>>\nstream\n0 0 10 10 re f\nendstream")
            .Object(6, "842")
            .Object(7, "595")
            .Object(9, "[0 0 7 0 R 6 0 R]");
        const std::string source = pdf.WriteTo(TempPath("box-reference.pdf"));
        for (const bool pagesOnly : {false, true}) {
            TDeletionOptions options;
            options.PagesOnly = pagesOnly;
            options.PageBookmarks = pagesOnly;
            const std::string outputPath = TempPath("box-reference-out.pdf");
            const std::string output = DeletePages(source, outputPath, 2, 2, options);
            EXPECT_NE(MediaBoxOf(source).find("595.00   842.00"), std::string::npos) << c.name;
            EXPECT_EQ(MediaBoxOf(outputPath), MediaBoxOf(source)) << c.name << "\n" << output;
            if (options.PageBookmarks) {
                EXPECT_NE(output.find("/XYZ null 842 null"), std::string::npos) << c.name;
            }
            std::string report;
            EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << c.name << "\n" << report;
        }
    }
}

}  // namespace
