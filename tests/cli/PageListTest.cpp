// The pages `delete` removes: one table of spellings with what each keeps,
// or its refusal and exit code. The kept pages are read back from the
// written file with pdftotext.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

constexpr int kPages = 12;

// Twelve pages, page n drawing "Page n".
std::string TwelvePages() {
    PdfFixture pdf;
    std::string kids;
    for (int n = 1; n <= kPages; ++n) kids += std::to_string(2 + n) + " 0 R ";
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages) +
                       "/MediaBox[0 0 612 792]>>")
        .Object(30, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    for (int n = 1; n <= kPages; ++n) {
        const std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(n) + ") Tj ET";
        pdf.Object(2 + n, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 30 0 R>>>>/Contents " +
                              std::to_string(40 + n) + " 0 R>>")
            .Object(40 + n, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" +
                                content + "\nendstream");
    }
    return pdf.WriteTo(TempPath("twelve.pdf"));
}

// The page numbers drawn on the pages of `path`, in order.
std::vector<int> DrawnPages(const std::string& path) {
    std::string text;
    RunCommand("pdftotext -q '" + path + "' - 2>/dev/null", &text);
    std::vector<int> pages;
    for (std::size_t at = 0; (at = text.find("Page ", at)) != std::string::npos; at += 5)
        pages.push_back(std::stoi(text.substr(at + 5)));
    return pages;
}

// Every page but `deleted`.
std::vector<int> AllBut(const std::set<int>& deleted) {
    std::vector<int> kept;
    for (int n = 1; n <= kPages; ++n)
        if (!deleted.contains(n)) kept.push_back(n);
    return kept;
}

TEST(PageList, SpellingsKeepTheRightPagesOrAreRefused) {
    const std::string source = TwelvePages();
    const std::string notInteger = "整数値ではない値が含まれています。\n";
    const std::string tooSmall = "ページ番号が小さすぎます。\n";
    const std::string tooLarge = "ページ番号が大きすぎます。\n";
    const std::string overlap = "ページ範囲が重なっています。\n";
    const std::string every = "すべてのページを削除することはできません。\n";
    struct Case {
        const char* pages;
        int code;
        std::set<int> deleted;  // when written
        std::string err;        // when refused
    };
    const Case cases[] = {
        // One range, as the dialog takes it: either order, a single page.
        {"2-3", 0, {2, 3}, ""},
        {"5-2", 0, {2, 3, 4, 5}, ""},
        {"7", 0, {7}, ""},
        // Lists, the last page and pages counted from the end.
        {"2-3,7,10-z", 0, {2, 3, 7, 10, 11, 12}, ""},
        {"z", 0, {12}, ""},
        {"r1", 0, {12}, ""},
        {"r3-r1", 0, {10, 11, 12}, ""},
        {"1,r2", 0, {1, 11}, ""},
        {"9,1-2", 0, {1, 2, 9}, ""},
        // Wrong in any file: wrong usage.
        {"abc", 2, {}, notInteger},
        {"2-", 2, {}, notInteger},
        {"1,,3", 2, {}, notInteger},
        {"", 2, {}, notInteger},
        {",", 2, {}, notInteger},
        {"-1", 2, {}, notInteger},
        {"r", 2, {}, notInteger},
        {"2-3-4", 2, {}, notInteger},
        {"2-5,4", 2, {}, overlap},
        {"3,3", 2, {}, overlap},
        // Wrong for this file.
        {"0", 1, {}, tooSmall},
        {"-5", 1, {}, tooSmall},
        {"r13", 1, {}, tooSmall},
        {"13", 1, {}, tooLarge},
        {"r0", 1, {}, tooLarge},
        {"2-3,99", 1, {}, tooLarge},
        {"r1,12", 1, {}, overlap},
        {"10-z,r2", 1, {}, overlap},
        {"1-z", 1, {}, every},
        {"1-6,7-12", 1, {}, every},
        {"r12-r1", 1, {}, every},
    };
    for (const Case& c : cases) {
        const std::string out = TempPath("twelve-out.pdf");
        std::remove(out.c_str());
        const TCliRun run =
            RunCli("delete " + source + " '" + c.pages + "' -o " + out + " --quiet");
        EXPECT_EQ(run.code, c.code) << c.pages << "\n" << run.err;
        if (c.code == 0) {
            EXPECT_EQ(run.err, "") << c.pages;
            EXPECT_EQ(DrawnPages(out), AllBut(c.deleted)) << c.pages;
        } else {
            EXPECT_EQ(run.err, CliSaid(c.err)) << c.pages;
            EXPECT_EQ(ReadFileBytes(out), "") << c.pages;
        }
    }
}

TEST(PageList, MalformedListIsToldBeforeTheFileIsRead) {
    // Wrong usage comes first, even for a file that does not exist.
    const TCliRun run = RunCli("delete " + TempPath("absent.pdf") + " 2-,3 -o x.pdf");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, CliSaid("整数値ではない値が含まれています。\n"));
}

}  // namespace
