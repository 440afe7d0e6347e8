// The use case shared by the window and the command line: the page-range
// dialog's checks and the run that fills the document information.

#include <gtest/gtest.h>

#include <filesystem>

#include "BadSectorStream.h"
#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"

namespace {

TEST(CheckPageRange, ChecksInTheDialogsOrder) {
    struct Case {
        const char* first;
        const char* last;
        int pageCount;
        int rangeFirst, rangeLast;
        const char* message;  // empty: accepted
    };
    const char* const notInteger = "整数値ではない値が含まれています。";
    const char* const tooSmall = "ページ番号が小さすぎます。";
    const char* const tooLarge = "ページ番号が大きすぎます。";
    const char* const everyPage = "すべてのページを削除することはできません。";
    const Case cases[] = {
        {"3", "3", 12, 3, 3, ""},
        {"7", "4", 12, 4, 7, ""},
        {"2", "12", 12, 2, 12, ""},
        {"", "3", 12, -1, -1, notInteger},
        {"2.5", "3", 12, -1, -1, notInteger},
        {"1.", "3", 12, -1, -1, notInteger},
        {"-1", "3", 12, -1, -1, notInteger},
        {"2", "99999999999", 12, -1, -1, notInteger},
        {"0", "x", 12, -1, -1, notInteger},
        {"-5", "3", 12, -1, -1, tooSmall},
        {"0", "13", 12, -1, -1, tooSmall},
        {"13", "3", 12, -1, -1, tooLarge},
        {"12", "1", 12, 1, 12, everyPage},
        {"1", "1", 1, 1, 1, everyPage},
    };
    for (const Case& c : cases) {
        const TPageRangeCheck check = CheckPageRange(c.first, c.last, c.pageCount);
        EXPECT_EQ(check.Message, c.message) << c.first << " " << c.last;
        EXPECT_EQ(check.Accepted(), std::string(c.message).empty());
        EXPECT_EQ(check.First, c.rangeFirst) << c.first << " " << c.last;
        EXPECT_EQ(check.Last, c.rangeLast) << c.first << " " << c.last;
    }
}

TEST(RunDeletion, CopiesTheSourcesDocumentInformation) {
    PdfFixture pdf = FivePages();
    pdf.Object(14, "<</Title(Report)/ModDate(D:20240102030405Z)>>")
        .Trailer("/Size 15 /Root 1 0 R /Info 14 0 R");
    const std::string source = pdf.WriteTo(TempPath("info-source.pdf"));
    const std::string output = DeletePages(source, TempPath("info-run.pdf"), 5, 5);
    EXPECT_NE(output.find("<<\n/Title (" + EncodeTextString("Report") +
                          ")\n/ModDate (D:20240102030405Z)\n>>\nendobj\nxref\n"),
              std::string::npos);
}

// A kept page whose drawing or resources the system fails to read: the run
// ends with the read message and leaves no output, instead of writing the
// page without them.
TEST(RunDeletion, EndsWithTheReadFailureAndNoOutput) {
    std::string drawing;
    while (drawing.size() < 40000) drawing += "0 0 m 100 100 l S\n";
    std::string procSets;
    while (procSets.size() < 12000) procSets += "/PDF/Text";
    PdfFixture pdf;
    // The bad bytes lie where neither the load (which searches the end of
    // the file, kept away by object 7) nor the read ahead of a neighbouring
    // object reaches.
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
        .Object(6, "<</ProcSet[" + procSets + "]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, "<</Length " + std::to_string(drawing.size()) + ">>\nstream\n" + drawing +
                       "\nendstream")
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources 6 0 R>>")
        .Object(7, "<</ProcSet[" + procSets + "]>>");
    const std::string bytes = pdf.Build();
    const long inDrawing = pdf.Offsets().at(4) + 20000;
    const long inResources = pdf.Offsets().at(6) + 6000;
    struct Case {
        long bad;
        int deleted;
        bool fails;
    };
    const Case cases[] = {
        {inDrawing, 1, false},
        {inDrawing, 2, true},
        {inResources, 1, true},
        {inResources, 2, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string label =
            std::to_string(c.bad) + " without page " + std::to_string(c.deleted);
        TPDFAnalyst analyst;
        analyst.LoadFromStream(std::make_unique<TBadSectorStream>(bytes, c.bad, c.bad + 1));
        const std::string output = TempPath("unreadable-" + std::to_string(run++) + ".pdf");
        std::string message;
        try {
            RunDeletion(analyst, output, c.deleted, c.deleted, nullptr, nullptr);
        } catch (const EReadFailure& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.fails ? ReadFailureMessage() : "") << label;
        EXPECT_EQ(std::filesystem::exists(output), !c.fails) << label;
    }
}

}  // namespace
