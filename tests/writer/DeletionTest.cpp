// The use case shared by the window and the command line: the page-range
// dialog's checks and the run that fills the document information.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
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

}  // namespace
