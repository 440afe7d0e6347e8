// The output file byte for byte: header, page objects, transferred objects,
// catalog, page tree, outlines, information dictionary, xref and trailer.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "platform/CodePage.h"
#include "records/PDFInfo.h"
#include "records/PDFView.h"
#include "text/PDFCode.h"
#include "writer/PDFExcisor.h"

namespace {

// Builds the expected text of a kept page: every page names object 2 as its parent, followed by
// the given entry lines. PageObject(3, "/Rotate 0\n") yields "3 0 obj\n<<\n/Type /Page\n/Parent 2
// 0 R\n/Rotate 0\n>>\nendobj\n".
std::string PageObject(int n, const std::string& entries) {
    return std::to_string(n) + " 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n" + entries +
           ">>\nendobj\n";
}

// /Length is the byte count of content, so "abc" gives "<</Length 3>>". The content follows a
// stream line and is followed by a newline before endstream.
std::string StreamObject(int n, const std::string& content) {
    return std::to_string(n) + " 0 obj\n<</Length " + std::to_string(content.size()) +
           ">>\nstream\n" + content + "\nendstream\nendobj\n";
}

// The catalog is object 1 and points to the page tree as object 2. With no view setting and no
// bookmarks it has exactly these six lines.
const std::string kDefaultCatalog = "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n";

// Runs the writer itself, so that its view settings can be changed first.
std::string ExecuteWriter(const std::string& source, int first, int last,
                          void (*configure)(TPDFExcisor&)) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(source);
    TPDFExcisor writer;
    // The settings are changed on the writer before Execute, because the run reads them as it
    // writes.
    configure(writer);
    // Every call writes the same path, so each case overwrites the previous output before it is
    // read back.
    const std::string output = TempPath("configured-out.pdf");
    writer.Execute(analyst, output, first, last, nullptr, nullptr);
    return ReadFileBytes(output);
}

std::string CatalogOf(const std::string& file) {
    // The leading newline keeps "11 0 obj" and the like from matching, and + 1 steps past it to
    // the "1".
    const auto start = file.find("\n1 0 obj\n") + 1;
    // Adding 7, the length of "endobj\n", keeps the closing line: with start at 100 and "endobj"
    // found at 150, 57 bytes are taken.
    return file.substr(start, file.find("endobj\n", start) + 7 - start);
}

TEST(Layout, FivePagesWithPagesTwoToThreeDeleted) {
    const std::string source = FivePages().WriteTo(TempPath("five.pdf"));
    // Source pages 1, 4 and 5 are kept and become objects 3 to 5. The shared font and three
    // contents streams follow as 6 to 9, then the catalog, the page tree and the information
    // dictionary as 10.
    const std::string output = DeletePages(source, TempPath("five-out.pdf"), 2, 3);

    // All three pages share one font, which is transferred once as object 6 and named by each
    // page.
    const std::string page = "/MediaBox [0 0 612 792]\n/Resources <</Font<</F1 6 0 R>>>>\n";
    const std::string body =
        "%PDF-1.4\n" + PageObject(3, page + "/Contents 7 0 R\n/Rotate 0\n") +
        PageObject(4, page + "/Contents 8 0 R\n/Rotate 0\n") +
        PageObject(5, page + "/Contents 9 0 R\n/Rotate 0\n") +
        "6 0 obj\n<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>\nendobj\n" +
        StreamObject(7, FivePageContent(1)) + StreamObject(8, FivePageContent(4)) +
        StreamObject(9, FivePageContent(5)) + kDefaultCatalog +
        "2 0 obj\n<<\n/Type /Pages\n/Kids [ 3 0 R 4 0 R 5 0 R ]\n/Count 3\n>>\nendobj\n" +
        "10 0 obj\n<<\n>>\nendobj\n";
    // ExpectedTail is given the body and 10 and supplies the xref and trailer expected after it.
    EXPECT_EQ(output, body + ExpectedTail(body, 10));
    EXPECT_EQ(QpdfCheck(TempPath("five-out.pdf")), 0);
}

TEST(Layout, TwoKeptPagesAndFiveTransferredObjects) {
    // Page 3 draws an image whose /Length is object 12; the font has a
    // descriptor: font, contents, image, length and descriptor are five.
    PdfFixture pdf;
    // Object 12 holds a bare number used as an indirect /Length. Deleting page 2 removes object 4,
    // and only page 3 needs objects transferred.
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>")
        .Object(3,
                "<</Type/Page/Parent 2 0 R/MediaBox [0 0 595 842]"
                "/Resources<</Font<</F1 6 0 R>>/XObject<</Im1 8 0 R>>>>/Contents 7 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>")
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Rotate 90>>")
        .Object(6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor 9 0 R>>")
        .Object(7, "<</Length 22>>\nstream\nBT /F1 9 Tf ET /Im1 Do\nendstream")
        .Object(8,
                "<</Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                "/ColorSpace/DeviceGray/Length 12 0 R>>\nstream\n\x7f\nendstream")
        .Object(9, "<</Type/FontDescriptor/FontName/Helvetica>>")
        .Object(12, "1");
    const std::string source = pdf.WriteTo(TempPath("two-five.pdf"));
    const std::string output = DeletePages(source, TempPath("two-five-out.pdf"), 2, 2);

    // Depth first: the font and its descriptor, the image and its length,
    // then the contents.
    const std::string body =
        "%PDF-1.4\n" +
        PageObject(3,
                   "/MediaBox  [0 0 595 842]\n/Resources <</Font<</F1 5 0 R>>/XObject<</Im1 7 0 "
                   "R>>>>\n/Contents 9 0 R\n/Rotate 0\n") +
        PageObject(4, "/MediaBox [0 0 612 792]\n/Rotate 90\n") +
        "5 0 obj\n<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor 6 0 R>>\n"
        "endobj\n"
        "6 0 obj\n<</Type/FontDescriptor/FontName/Helvetica>>\nendobj\n"
        "7 0 obj\n<</Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
        "/ColorSpace/DeviceGray/Length 8 0 R>>\nstream\n\x7f\nendstream\nendobj\n"
        "8 0 obj\n1\nendobj\n"
        "9 0 obj\n<</Length 22>>\nstream\nBT /F1 9 Tf ET /Im1 Do\nendstream\nendobj\n" +
        kDefaultCatalog +
        "2 0 obj\n<<\n/Type /Pages\n/Kids [ 3 0 R 4 0 R ]\n/Count 2\n>>\nendobj\n"
        "10 0 obj\n<<\n>>\nendobj\n";
    // Source objects 6, 9, 8, 12 and 7 become 5 to 9 in that depth-first order, and the image's
    // /Length reference follows its target to 8.
    EXPECT_EQ(output, body + ExpectedTail(body, 10));
    // Every entry 20 bytes, 11 of them, and startxref names the "x" of "xref".
    const auto xref = output.find("xref\n0 11\n");
    ASSERT_NE(xref, std::string::npos);
    // The entries run from just after "xref\n0 11\n", which is 10 bytes, up to "trailer". Eleven
    // entries for objects 0 to 10 at 20 bytes each make 220.
    EXPECT_EQ(output.find("trailer\n", xref) - (xref + 10), 11u * 20u);
    // startxref must give the byte offset at which "xref" begins.
    EXPECT_NE(output.find("startxref\n" + std::to_string(xref) + "\n"), std::string::npos);
    EXPECT_EQ(QpdfCheck(TempPath("two-five-out.pdf")), 0);
}

TEST(Layout, HeaderRepeatsTheSourceVersion) {
    for (const std::string version : {"1.0", "1.3", "1.4"}) {
        const std::string source = FivePages().Version(version).WriteTo(TempPath("v.pdf"));
        const std::string output = DeletePages(source, TempPath("v-out.pdf"), 1, 1);
        // Ten bytes cover "%PDF-", the three-character version, the newline and the "3" opening
        // the first page object. Nothing may stand between the header and that page.
        EXPECT_EQ(output.substr(0, 10), "%PDF-" + version + "\n3") << version;
    }
}

// The page writer's handling of inheritance and of the source's spacing.
TEST(Layout, PageObjectsResolveInheritedValues) {
    struct Case {
        const char* name;
        const char* parent;  // entries of the intermediate node 3
        const char* page;    // entries of page 4
        const char* lines;   // the page object's lines after /Parent
    };
    // /Resources and /MediaBox gain a blank after the key, so a media box already spaced shows
    // two, while /Contents keeps its single blank. References in inherited values are renumbered
    // (9 to 4, 13 to 5), a referenced rotation or media box is resolved, and a reference to a
    // non-array drops /MediaBox.
    const Case cases[] = {
        {"resources inherited from the parent", "/Resources<< /Font << /F1 9 0 R >> >>",
         "/Contents 13 0 R",
         "/Resources << /Font << /F1 4 0 R >> >>\n/Contents 5 0 R\n/Rotate 0\n"},
        {"own resources win over the parent's", "/Resources<</Font<</F2 9 0 R>>>>",
         "/Resources<</ProcSet[/PDF]>>", "/Resources <</ProcSet[/PDF]>>\n/Rotate 0\n"},
        {"contents array keeps its spacing", "", "/Contents [9 0 R  10 0 R]",
         "/Contents [4 0 R  5 0 R]\n/Rotate 0\n"},
        {"rotation inherited", "/Rotate 90", "", "/Rotate 90\n"},
        {"own rotation wins, not normalised", "/Rotate 90", "/Rotate -90", "/Rotate -90\n"},
        {"rotation given by reference", "", "/Rotate 11 0 R", "/Rotate 270\n"},
        {"media box keeps the blank after the key", "", "/MediaBox [0 0 595 842]",
         "/MediaBox  [0 0 595 842]\n/Rotate 0\n"},
        {"media box inherited", "/MediaBox[1 2 3 4]", "", "/MediaBox [1 2 3 4]\n/Rotate 0\n"},
        {"media box by reference", "", "/MediaBox 12 0 R", "/MediaBox  [0 0 300 400]\n/Rotate 0\n"},
        {"media box by reference inherited", "/MediaBox 12 0 R", "",
         "/MediaBox  [0 0 300 400]\n/Rotate 0\n"},
        {"media box reference to no array", "", "/MediaBox 11 0 R", "/Rotate 0\n"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
            .Object(3,
                    std::string("<</Type/Pages/Parent 2 0 R/Kids[4 0 R]/Count 1") + c.parent + ">>")
            .Object(4, std::string("<</Type/Page/Parent 3 0 R") + c.page + ">>")
            .Object(5, "<</Type/Page/Parent 2 0 R>>")
            .Object(9, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>")
            .Object(10, "<</Length 0>>\nstream\n\nendstream")
            .Object(11, "270")
            .Object(12, "[0 0 300 400]")
            .Object(13, "<</Length 8>>\nstream\n/F1 1 Tf\nendstream");
        const std::string source = pdf.WriteTo(TempPath("inherit.pdf"));
        // Deleting page 2 drops object 5 and keeps page 4. That page sat under intermediate node 3
        // and becomes object 3 in a flat tree whose parent is 2.
        const std::string output = DeletePages(source, TempPath("inherit-out.pdf"), 2, 2);
        const std::string expected = "%PDF-1.4\n" + PageObject(3, c.lines);
        // Only the prefix is compared: the header and the first page object, where the resolved
        // entries appear.
        EXPECT_EQ(output.substr(0, expected.size()), expected) << c.name;
    }
}

TEST(Layout, DefaultCatalogHasSixLines) {
    const std::string source = FivePages().WriteTo(TempPath("catalog.pdf"));
    const std::string output = DeletePages(source, TempPath("catalog-out.pdf"), 1, 1);
    EXPECT_EQ(CatalogOf(output), kDefaultCatalog);
    // Without page bookmarks the catalog has no /Outlines entry, and none appears anywhere in the
    // file.
    EXPECT_EQ(output.find("/Outlines"), std::string::npos);
}

TEST(Layout, ViewSettingsGoIntoTheCatalog) {
    struct Case {
        const char* name;
        void (*configure)(TPDFExcisor&);
        const char* lines;  // between "/Pages 2 0 R" and ">>"
    };
    // The codes map as these cases expect: PageMode 4 gives /FullScreen and 2 gives /UseOutlines,
    // and PageLayout 4 gives /TwoColumnRight. DestType 1, 2, 3 and 7 give /XYZ, /Fit, /FitH and
    // /FitBH, while layout 5 and DestType 4 write nothing.
    const Case cases[] = {
        {"full screen alone", [](TPDFExcisor& w) { w.DocView().PageMode = 4; },
         "/ViewerPreferences << >>\n/PageMode /FullScreen\n"},
        {"flags in writing order",
         [](TPDFExcisor& w) {
             auto& p = w.DocView().ViewerPreferences();
             // Whatever order they are assigned in, the flags are written in a fixed order inside
             // one /ViewerPreferences line.
             p.HideToolbar = p.DisplayDocTitle = p.DirectionR2L = true;
         },
         "/ViewerPreferences << /HideToolbar true /DisplayDocTitle true /Direction /R2L >>\n"},
        {"non-full-screen mode only with full screen",
         [](TPDFExcisor& w) {
             w.DocView().PageMode = 4;
             // Code 3 appears as /UseThumbs, and only because PageMode is 4. FitWindow is written
             // before it.
             w.DocView().ViewerPreferences().NonFullScreenPageMode = 3;
             w.DocView().ViewerPreferences().FitWindow = true;
         },
         "/ViewerPreferences << /FitWindow true /NonFullScreenPageMode /UseThumbs >>\n"
         "/PageMode /FullScreen\n"},
        {"outline mode without preferences",
         [](TPDFExcisor& w) {
             w.DocView().PageMode = 2;
             // With PageMode 2 the non-full-screen mode is dropped, and no /ViewerPreferences line
             // is written at all.
             w.DocView().ViewerPreferences().NonFullScreenPageMode = 2;
         },
         "/PageMode /UseOutlines\n"},
        {"layout", [](TPDFExcisor& w) { w.DocView().PageLayout = 4; },
         "/PageLayout /TwoColumnRight\n"},
        {"unknown layout", [](TPDFExcisor& w) { w.DocView().PageLayout = 5; }, ""},
        {"zoom 1.5",
         [](TPDFExcisor& w) {
             w.DocView().OpenAction().DestType = 1;
             // A zoom of 1.5 goes into /XYZ after two -32768 values, with a blank before the
             // closing bracket.
             w.DocView().OpenAction().Zoom = 1.5;
         },
         "/OpenAction [3 0 R /XYZ -32768 -32768 1.5 ]\n"},
        {"zoom 3 is not offered",
         [](TPDFExcisor& w) {
             w.DocView().OpenAction().DestType = 1;
             // A zoom of 3 writes no /OpenAction, and neither does a zoom left unset, as the next
             // case shows.
             w.DocView().OpenAction().Zoom = 3;
         },
         ""},
        {"zoom left at its default", [](TPDFExcisor& w) { w.DocView().OpenAction().DestType = 1; },
         ""},
        {"fit", [](TPDFExcisor& w) { w.DocView().OpenAction().DestType = 2; },
         "/OpenAction [3 0 R /Fit]\n"},
        {"fit width", [](TPDFExcisor& w) { w.DocView().OpenAction().DestType = 3; },
         "/OpenAction [3 0 R /FitH -32768]\n"},
        {"fit bounding box width", [](TPDFExcisor& w) { w.DocView().OpenAction().DestType = 7; },
         "/OpenAction [3 0 R /FitBH -32768 ]\n"},
        {"unknown destination", [](TPDFExcisor& w) { w.DocView().OpenAction().DestType = 4; }, ""},
    };
    // One source serves every case. ExecuteWriter makes a fresh analyst and writer each time, so
    // no setting carries over between cases.
    const std::string source = FivePages().WriteTo(TempPath("view.pdf"));
    for (const Case& c : cases) {
        // Pages 2 and 3 are deleted, so the first kept page is object 3, the one /OpenAction
        // names.
        const std::string output = ExecuteWriter(source, 2, 3, c.configure);
        EXPECT_EQ(CatalogOf(output), std::string("1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n") +
                                         c.lines + ">>\nendobj\n")
            << c.name;
    }
}

TEST(Layout, InformationDictionaryIsTheLastObject) {
    PdfFixture pdf = FivePages();
    // The escaped parentheses in /Author are read as "A (x)" and written back through
    // EncodeTextString. CreationDate, ModDate and Trapped are copied as the source has them.
    pdf.Object(14,
               "<</Author(A \\(x\\))/Title(T)/Producer(P)/Creator(C)/Subject(S)/Keywords(K)"
               "/CreationDate(D:20240102030405+09'00')/ModDate(D:20240102)/Trapped/True>>")
        .Trailer("/Size 15 /Root 1 0 R /Info 14 0 R");
    const std::string source = pdf.WriteTo(TempPath("info.pdf"));
    const std::string output = DeletePages(source, TempPath("info-out.pdf"), 2, 3);
    // The writer's order (Producer, Creator, Author, Title, Subject, Keywords, then the dates and
    // /Trapped) differs from the source's. The dictionary is object 10, directly before xref.
    const std::string info = "10 0 obj\n<<\n/Producer (" + EncodeTextString("P") + ")\n/Creator (" +
                             EncodeTextString("C") + ")\n/Author (" + EncodeTextString("A (x)") +
                             ")\n/Title (" + EncodeTextString("T") + ")\n/Subject (" +
                             EncodeTextString("S") + ")\n/Keywords (" + EncodeTextString("K") +
                             ")\n/CreationDate (D:20240102030405+09'00')\n"
                             // Too short for the record, written as the source has it.
                             "/ModDate (D:20240102)\n/Trapped /True\n>>\n"
                             "endobj\nxref\n";
    EXPECT_NE(output.find(info), std::string::npos) << output;
    EXPECT_EQ(QpdfCheck(TempPath("info-out.pdf")), 0);
}

TEST(Layout, NonAsciiTitleIsEncoded) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(FivePages().WriteTo(TempPath("title.pdf")));
    TPDFExcisor writer;
    TPDFDocInfo info;
    // Only the first value, the one the /Title line is expected to carry, is set. It is given in
    // the local code page, the same form EncodeTextString is fed below.
    info.SetValues(Utf8ToLocal("日本語の題"), "", "", "", "", "", "", "", false);
    writer.DocInfo().Assign(info);
    const std::string output = TempPath("title-out.pdf");
    writer.Execute(analyst, output, 1, 2, nullptr, nullptr);
    EXPECT_NE(ReadFileBytes(output).find("/Title (" + EncodeTextString(Utf8ToLocal("日本語の題")) +
                                         ")\n"),
              std::string::npos);
    std::string report;
    // The path is single-quoted for the shell. pdfinfo's report must show the title in UTF-8,
    // which checks the encoding with a reader separate from this writer.
    RunCommand("pdfinfo '" + output + "'", &report);
    EXPECT_NE(report.find("日本語の題"), std::string::npos) << report;
}

TEST(Layout, PageBookmarksOutlineEveryKeptPage) {
    // The file name without ".pdf", space included, becomes the title of the single top outline
    // item.
    const std::string source = FivePages().WriteTo(TempPath("My Book.pdf"));
    TDeletionOptions options;
    options.PageBookmarks = true;
    const std::string output = DeletePages(source, TempPath("marks-out.pdf"), 2, 3, options);

    // Pages 3, 4, 5; transferred 6..9; outline root 10; items 11..14; info 15.
    EXPECT_NE(CatalogOf(output).find("/Pages 2 0 R\n/Outlines 10 0 R\n>>"), std::string::npos);
    const auto root = output.find("10 0 obj\n");
    ASSERT_NE(root, std::string::npos);
    // The outline runs from root object 10 up to the information dictionary, which moves to 15
    // after the outline objects.
    const std::string outline = output.substr(root, output.find("15 0 obj\n") - root);
    // /Count 4 counts the top item and its three children, and /First and /Last both name item 11.
    const std::string outlineRoot =
        "10 0 obj\n<<\n/Type /Outlines\n/First 11 0 R\n/Last 11 0 R\n/Count 4\n>>\nendobj\n";
    EXPECT_EQ(outline.substr(0, outlineRoot.size()), outlineRoot);
    // Each destination uses the top of the page, 792, which is the height of the FivePages media
    // box [0 0 612 792].
    const std::string item =
        "11 0 obj\n<<\n/Parent 10 0 R\n/Dest [ 3 0 R /XYZ null 792 null ]\n"
        "/Title (" +
        EncodeTextString("My Book") + ")\n/First 12 0 R\n";
    EXPECT_NE(outline.find(item), std::string::npos) << outline;
    // Each title gives the source page number over the source page count: kept pages 1, 4 and 5 of
    // 5 are written as objects 3 to 5.
    for (const auto& [n, page, title] : {std::tuple{12, 3, "1/5"}, {13, 4, "4/5"}, {14, 5, "5/5"}})
        EXPECT_NE(outline.find(std::to_string(n) + " 0 obj\n<<\n/Parent 11 0 R\n/Dest [ " +
                               std::to_string(page) + " 0 R /XYZ null 792 null ]\n/Title (" +
                               EncodeTextString(title) + ")\n"),
                  std::string::npos)
            << n;
    // The trailer names the information dictionary, now object 15.
    EXPECT_NE(output.find("/Info 15 0 R\n"), std::string::npos);
    EXPECT_EQ(QpdfCheck(TempPath("marks-out.pdf")), 0);
}

}  // namespace
