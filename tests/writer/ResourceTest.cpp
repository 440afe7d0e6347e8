// Nothing of the deleted pages stays in the output: resource dictionaries
// hold only what the kept pages draw, however deep the drawing goes, and a
// content stream that cannot be read keeps its resources whole.

#include <gtest/gtest.h>

#include "ModernPdf.h"

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "writer/PDFExcisor.h"

namespace {

std::string Stream(const std::string& dictionary, const std::string& data) {
    return "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
           "\nendstream";
}

// Two pages sharing resources 5: page 1 draws `content` (object 6), which
// uses font 7 (/F1, "Drawn"); font 8 (/F2, "Unused") is drawn by nobody.
PdfFixture TwoPagesDrawnBy(const std::string& content) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>")
        .Object(5, "<</Font<</F1 7 0 R/F2 8 0 R>>>>")
        .Object(6, content)
        .Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Name/Drawn>>")
        .Object(8, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/Unused>>");
    return pdf;
}

std::string Marker(const char* kind, int page) {
    return std::string(kind) + "MARK-" + std::to_string(page);
}

// Four pages sharing one resource dictionary (object 7); page i draws its
// own font, image and form, whose inner image is its own too. Every one of
// them holds a marker unique to its page. Contents are compressed.
PdfFixture SharedResources() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 200 200]>>");
    std::string fonts, xobjects;
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        pdf.Object(2 + i, "<</Type/Page/Parent 2 0 R/Resources 7 0 R/Contents " +
                              std::to_string(10 + i) + " 0 R>>");
        const std::string content = "BT /F" + n + " 12 Tf 10 150 Td (Page " + n +
                                    ") Tj ET q 20 0 0 20 20 20 cm /Im" + n + " Do Q /Fm" + n +
                                    " Do";
        pdf.Object(10 + i, Stream("/Filter/FlateDecode", Deflated(content)));
        pdf.Object(20 + i, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Marker(" +
                               Marker("FONT", i) + ")>>");
        pdf.Object(30 + i, Stream("/Type/XObject/Subtype/Image/Width 10/Height 1"
                                  "/BitsPerComponent 8/ColorSpace/DeviceGray",
                                  Marker("IMAGE", i) + "!"));
        pdf.Object(40 + i, Stream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]"
                                  "/Resources<</XObject<</Inner " +
                                      std::to_string(50 + i) + " 0 R>>>>",
                                  "q 30 0 0 30 100 100 cm /Inner Do Q"));
        pdf.Object(50 + i, Stream("/Type/XObject/Subtype/Image/Width 10/Height 1"
                                  "/BitsPerComponent 8/ColorSpace/DeviceGray",
                                  Marker("INNER", i) + "!"));
        fonts += "/F" + n + " " + std::to_string(20 + i) + " 0 R";
        xobjects += "/Im" + n + " " + std::to_string(30 + i) + " 0 R/Fm" + n + " " +
                    std::to_string(40 + i) + " 0 R";
    }
    pdf.Object(7, "<</Font<<" + fonts + ">>/XObject<<" + xobjects + ">>/ProcSet[/PDF/Text]>>");
    return pdf;
}

std::string WriteWith(const std::string& source, const std::string& output, int first, int last,
                      bool pagesOnly, int* unreadable = nullptr) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(source);
    TPDFExcisor writer;
    writer.PagesOnly = pagesOnly;
    writer.Execute(analyst, output, first, last, nullptr, nullptr);
    if (unreadable != nullptr) *unreadable = writer.UnreadableContents();
    return ReadFileBytes(output);
}

TEST(Resources, NoMarkerOfADeletedPageRemains) {
    const std::string source = SharedResources().WriteTo(TempPath("markers.pdf"));
    for (const bool pagesOnly : {false, true}) {
        const std::string outputPath = TempPath("markers-out.pdf");
        const std::string output = WriteWith(source, outputPath, 2, 3, pagesOnly);
        for (const int page : {1, 2, 3, 4}) {
            const bool kept = page == 1 || page == 4;
            for (const char* kind : {"FONT", "IMAGE", "INNER"})
                EXPECT_EQ(output.find(Marker(kind, page)) != std::string::npos, kept)
                    << kind << " " << page << (pagesOnly ? " pages only" : "");
        }
        EXPECT_EQ(QpdfCheck(outputPath), 0);
        EXPECT_NE(PageText(outputPath, 1).find("Page 1"), std::string::npos);
        EXPECT_NE(PageText(outputPath, 2).find("Page 4"), std::string::npos);
        // The shared dictionary is written once, with the union of the names.
        EXPECT_NE(output.find("/ProcSet"), std::string::npos);
        EXPECT_EQ(output.find("/ProcSet"), output.rfind("/ProcSet"));
    }
}

TEST(Resources, PagesRenderAsTheirSources) {
    const std::string source = SharedResources().WriteTo(TempPath("render.pdf"));
    const std::string output = TempPath("render-out.pdf");
    WriteWith(source, output, 1, 2, false);
    for (const auto& [kept, from] : {std::pair{1, 3}, {2, 4}}) {
        std::string a, b;
        RunCommand("pdftoppm -r 20 -f " + std::to_string(kept) + " -l " + std::to_string(kept) +
                       " -singlefile '" + output + "'",
                   &a);
        RunCommand("pdftoppm -r 20 -f " + std::to_string(from) + " -l " + std::to_string(from) +
                       " -singlefile '" + source + "'",
                   &b);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b) << "page " << from;
    }
}

TEST(Resources, InheritedInlineDictionaryIsWrittenWithWhatEachPageUses) {
    // Three pages inherit one inline dictionary from their node; the middle
    // one is deleted. Its font is the only one dropped.
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2,
                "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 200 200]"
                "/Resources<</Font<</F1 9 0 R/F2 10 0 R/F3 11 0 R>>>>>>");
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        pdf.Object(2 + i, "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(5 + i) + " 0 R>>")
            .Object(5 + i, Stream("", "BT /F" + n + " 12 Tf 10 150 Td (P" + n + ") Tj ET"))
            .Object(8 + i, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Marker(" +
                               Marker("FONT", i) + ")>>");
    }
    const std::string outputPath = TempPath("inline-out.pdf");
    const std::string output =
        WriteWith(pdf.WriteTo(TempPath("inline.pdf")), outputPath, 2, 2, false);
    EXPECT_NE(output.find(Marker("FONT", 1)), std::string::npos);
    EXPECT_EQ(output.find(Marker("FONT", 2)), std::string::npos);
    EXPECT_NE(output.find(Marker("FONT", 3)), std::string::npos);
    EXPECT_EQ(QpdfCheck(outputPath), 0);
    EXPECT_NE(PageText(outputPath, 2).find("P3"), std::string::npos);
}

// One kept page whose drawing reaches the shared dictionary's entries
// through a form without resources of its own, a tiling pattern, a Type 3
// font's glyphs, a soft mask's group, marked content and an inline image.
// Each entry's object holds its name; the names ending in "drop" are used
// by nothing kept.
TEST(Resources, UsesAreFollowedThroughEverythingDrawn) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources 6 0 R/Contents 5 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/Resources 6 0 R/Contents 7 0 R>>")
        .Object(5, Stream("",
                          "/Fm1 Do /Pattern cs /P1 scn 0 0 10 10 re f "
                          "BT /T3 12 Tf (a) Tj ET /GS1 gs /OC /MC1 BDC EMC "
                          "BI /W 1 /H 1 /CS /CS1 /BPC 8 ID x EI (/FontInAStringdrop Tf) Tj"))
        .Object(7, Stream("", "/Imdrop Do BT /Fdrop 1 Tf ET"))
        .Object(6,
                "<</XObject<</Fm1 10 0 R/Im2 11 0 R/Im3 12 0 R/Imdrop 13 0 R/Im5 19 0 R>>"
                "/Font<</F1 14 0 R/T3 15 0 R/Fdrop 16 0 R/FontInAStringdrop 16 0 R>>"
                "/Pattern<</P1 17 0 R/Pdrop 17 0 R>>/ExtGState<</GS1 18 0 R/GSdrop 18 0 R>>"
                "/Properties<</MC1<</Name(MC1keep)>>/MCdrop<</Name(MCdrop)>>>>"
                "/ColorSpace<</CS1/DeviceGray/CSdrop/DeviceRGB>>>>")
        // The form has no resources: it draws with the page's.
        .Object(10, Stream("/Subtype/Form/BBox[0 0 1 1]", "BT /F1 1 Tf ET"))
        .Object(11, Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                           "/ColorSpace/DeviceGray/Name/Im2keep",
                           "a"))
        .Object(12, Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                           "/ColorSpace/DeviceGray/Name/Im3keep",
                           "b"))
        .Object(13, Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                           "/ColorSpace/DeviceGray/Name/Imdropobject",
                           "c"))
        .Object(14, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/F1keep>>")
        .Object(15,
                "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]"
                "/CharProcs<</a 20 0 R>>/Encoding<</Differences[97/a]>>/FirstChar 97"
                "/LastChar 97/Widths[1]>>")
        .Object(16, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Name/Fdropobject>>")
        .Object(17, Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1"
                           "/YStep 1",
                           "/Im2 Do"))
        .Object(18, "<</Type/ExtGState/SMask<</S/Luminosity/G 21 0 R>>>>")
        .Object(19, Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                           "/ColorSpace/DeviceGray/Name/Im5keep",
                           "d"))
        .Object(20, Stream("", "1 0 0 0 1 1 d1 /Im3 Do"))
        .Object(21, Stream("/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>", "/Im5 Do"));
    const std::string outputPath = TempPath("deep-out.pdf");
    const std::string output =
        WriteWith(pdf.WriteTo(TempPath("deep.pdf")), outputPath, 2, 2, false);
    for (const char* kept : {"/Fm1", "/Im2keep", "/Im3keep", "/Im5keep", "/F1keep", "/T3", "/P1",
                             "/GS1", "MC1keep", "/CS1"})
        EXPECT_NE(output.find(kept), std::string::npos) << kept;
    for (const char* dropped :
         {"Imdropobject", "Fdropobject", "/Fdrop ", "/Pdrop", "/GSdrop", "MCdrop", "/CSdrop"})
        EXPECT_EQ(output.find(dropped), std::string::npos) << dropped;
    // Named only inside a string of the kept content.
    EXPECT_EQ(output.find("FontInAStringdrop"), output.rfind("FontInAStringdrop"));
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

// Pages with a font dictionary each, naming fonts they share. A font that
// no kept page draws is dropped; a dictionary whose fonts kept pages draw
// anyway is written whole, its page's content not read.
TEST(Resources, PerPageDictionariesOfSharedFonts) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources<</Font 11 0 R>>/Contents 21 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/Resources<</Font 12 0 R>>/Contents 22 0 R>>")
        .Object(5, "<</Type/Page/Parent 2 0 R/Resources<</Font 13 0 R>>/Contents 23 0 R>>")
        .Object(6, "<</Type/Page/Parent 2 0 R/Resources<</Font 14 0 R>>>>")
        .Object(11, "<</F1 30 0 R>>")
        .Object(12, "<</F1 30 0 R/F2 31 0 R>>")
        .Object(13, "<</F1 30 0 R/F2 31 0 R>>")
        .Object(14, "<</F1 30 0 R>>")
        .Object(21, Stream("", "BT /F1 9 Tf (one) Tj ET"))
        .Object(22, Stream("", "BT /F2 9 Tf (two) Tj ET"))
        .Object(23, Stream("", "BT /F1 9 Tf (three) Tj ET"))
        .Object(30, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
        .Object(31,
                "<</Type/Font/Subtype/Type1/BaseFont/Courier/Marker(" + Marker("FONT", 2) + ")>>");
    const std::string outputPath = TempPath("per-page-out.pdf");
    const std::string output =
        WriteWith(pdf.WriteTo(TempPath("per-page.pdf")), outputPath, 2, 2, false);
    EXPECT_EQ(output.find(Marker("FONT", 2)), std::string::npos);
    EXPECT_EQ(output.find("/F2"), std::string::npos);
    // Page 3's dictionary loses /F2; page 4 draws nothing, but its font is
    // drawn by page 1.
    std::size_t dictionaries = 0;
    for (auto at = output.find("obj\n<</F1 7 0 R>>\nendobj"); at != std::string::npos;
         at = output.find("obj\n<</F1 7 0 R>>\nendobj", at + 1))
        ++dictionaries;
    EXPECT_EQ(dictionaries, 3u) << output;
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

TEST(Resources, ContentThatCannotBeReadKeepsItsResourcesWhole) {
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"unknown filter", Stream("/Filter/JBIG2Decode", "BT /F1 1 Tf ET")},
        {"damaged data", Stream("/Filter/FlateDecode", "not compressed at all")},
        {"one stream of two", "[8 0 R 9 0 R]"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R>>")
            .Object(4, "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>")
            .Object(5, "<</Font<</F1 7 0 R/F2 10 0 R>>>>")
            .Object(6, c.contents)
            .Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>")
            .Object(8, Stream("", "BT /F1 1 Tf ET"))
            .Object(9, Stream("/Filter/LZWDecode", "\xff\xff\xff"))
            .Object(10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/Unused>>");
        int unreadable = 0;
        const std::string output =
            WriteWith(pdf.WriteTo(TempPath("unreadable.pdf")), TempPath("unreadable-out.pdf"), 2, 2,
                      false, &unreadable);
        EXPECT_NE(output.find("/Unused"), std::string::npos) << c.name;
        EXPECT_EQ(unreadable, 1) << c.name;
    }
}

// Text drawn right after an inline image, in a string of bytes that are no
// plain text, keeps its font; content whose image has no end found keeps
// every font.
TEST(Resources, FontsDrawnAfterAnInlineImage) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string afterImage;  // follows "EI"
        bool whole;
    };
    const Case cases[] = {
        {"bytes above 0x7F", " BT /F1 12 Tf 20 100 Td (\x93\xfa After) Tj ET"s, false},
        {"bytes below 0x20", "\nBT /F1 12 Tf 20 100 Td (\x01\x1f After) Tj ET"s, false},
        {"no end found", "\x80 BT /F1 12 Tf 20 100 Td (After) Tj ET"s, true},
    };
    for (const Case& c : cases) {
        const std::string content = "BI /W 2 /H 1 /BPC 8 /CS /G ID \xff\x80 EI" + c.afterImage;
        PdfFixture pdf = TwoPagesDrawnBy(Stream("", content));
        const std::string outputPath = TempPath("inline-image-out.pdf");
        int unreadable = 0;
        const std::string output = WriteWith(pdf.WriteTo(TempPath("inline-image.pdf")), outputPath,
                                             2, 2, false, &unreadable);
        EXPECT_NE(output.find("/Drawn"), std::string::npos) << c.name;
        EXPECT_EQ(output.find("/Unused") != std::string::npos, c.whole) << c.name;
        EXPECT_EQ(unreadable, c.whole ? 1 : 0) << c.name;
        if (c.whole) continue;  // other readers find no end either
        std::string report;
        EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << c.name << "\n" << report;
        EXPECT_NE(PageText(outputPath, 1).find("After"), std::string::npos) << c.name;
    }
}

// A compressed content stream whose /Length is wrong: its data is taken
// up to "endstream", read for the resources it uses and copied whole, so
// that the page keeps its text and only its unused font is dropped.
TEST(Resources, ContentWithAWrongLengthIsReadAndCopiedWhole) {
    // Content whose compressed data ends in a byte that reads as white
    // space: a length one short then still has "endstream" after blanks.
    auto content = [](bool endsInWhiteSpace) {
        for (int pad = 0;; ++pad) {
            const std::string text =
                "BT /F1 12 Tf 20 100 Td (Survives) Tj ET %" + std::to_string(pad);
            const std::string data = Deflated(text);
            const auto last = static_cast<unsigned char>(data.back());
            const bool blank =
                last == 0 || last == 9 || last == 10 || last == 12 || last == 13 || last == 32;
            if (blank == endsInWhiteSpace) return data;
        }
    };
    struct Case {
        const char* name;
        bool endsInWhiteSpace;
        int lengthError;
        const char* lineEnd;  // after "stream"
        bool qpdfWarns;       // of the line end, which is copied as it is
    };
    const Case cases[] = {
        {"too short", false, -10, "\n", false},
        {"too long", false, 10, "\n", false},
        {"too long past the next object", false, 400, "\n", false},
        {"one short, the last byte blank", true, -1, "\n", false},
        {"CR alone after stream", false, 0, "\r", true},
    };
    for (const Case& c : cases) {
        const std::string data = content(c.endsInWhiteSpace);
        const std::string stream = "<</Filter/FlateDecode/Length " +
                                   std::to_string(static_cast<int>(data.size()) + c.lengthError) +
                                   ">>\nstream" + c.lineEnd + data + "\nendstream";
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R>>")
            .Object(4, "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>")
            .Object(5, "<</Font<</F1 7 0 R/F2 8 0 R>>/ColorSpace<</CS1/DeviceRGB>>>>")
            .Object(6, stream)
            .Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Name/Drawn>>")
            .Object(8, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/Unused>>");
        const std::string outputPath = TempPath("wrong-length-out.pdf");
        int unreadable = 0;
        const std::string output = WriteWith(pdf.WriteTo(TempPath("wrong-length.pdf")), outputPath,
                                             2, 2, false, &unreadable);
        EXPECT_NE(output.find("/Drawn"), std::string::npos) << c.name;
        EXPECT_EQ(output.find("/Unused"), std::string::npos) << c.name;
        EXPECT_EQ(unreadable, 0) << c.name;
        std::string report;
        const int status = QpdfCheck(outputPath, &report);
        EXPECT_EQ(status, c.qpdfWarns ? 3 : 0) << c.name << "\n" << report;
        EXPECT_EQ(report.find("inflate"), std::string::npos) << c.name << "\n" << report;
        EXPECT_NE(PageText(outputPath, 1).find("Survives"), std::string::npos) << c.name;
    }
}

// Content that cannot be decoded to its end keeps its resources whole.
TEST(Resources, ContentCutShortKeepsItsResourcesWhole) {
    const std::string whole = Deflated("BT /F1 12 Tf 20 100 Td (Cut) Tj ET");
    const std::string data = whole.substr(0, whole.size() - 6);
    PdfFixture pdf = TwoPagesDrawnBy(Stream("/Filter/FlateDecode", data));
    int unreadable = 0;
    const std::string output = WriteWith(pdf.WriteTo(TempPath("cut.pdf")), TempPath("cut-out.pdf"),
                                         2, 2, false, &unreadable);
    EXPECT_NE(output.find("/Drawn"), std::string::npos);
    EXPECT_NE(output.find("/Unused"), std::string::npos);
    EXPECT_EQ(unreadable, 1);
}

// A page drawn by pdftoppm at a low resolution, annotations shown.
std::string Rendered(const std::string& path, int page) {
    const std::string p = std::to_string(page);
    std::string image;
    RunCommand("pdftoppm -r 20 -f " + p + " -l " + p + " -singlefile '" + path + "' 2>/dev/null",
               &image);
    return image;
}

// A type 4 function of `inputs` colour components giving RGB.
std::string RgbFunction(int inputs, const std::string& program) {
    std::string domain;
    for (int i = 0; i < inputs; ++i) domain += "0 1 ";
    return Stream("/FunctionType 4/Domain[" + domain + "]/Range[0 1 0 1 0 1]", program);
}

// Device colours draw in the default colour space of the dictionary they
// draw with, though no operator names it. Each default here changes the
// colours, so that a page that lost it renders differently; /CSdrop is used
// by nothing kept.
TEST(Resources, DefaultColourSpacesAreAlwaysInUse) {
    struct Case {
        const char* name;
        const char* node;       // the page-tree node's own entries
        const char* resources;  // page 1's, none when it inherits the node's
        const char* content;
    };
    const Case cases[] = {
        {"the page's own, RGB", "",
         "/Resources<</ColorSpace<</DefaultRGB[/DeviceN[/a/b/c]/DeviceRGB 10 0 R]"
         "/CSdrop/DeviceRGB>>>>",
         "1 0 0 rg 0 0 200 200 re f"},
        {"inherited from the node, gray",
         "/Resources<</ColorSpace<</DefaultGray 11 0 R/CSdrop/DeviceGray>>>>", "",
         "0.5 g 0 0 200 200 re f"},
        {"a form's own, CMYK", "", "/Resources<</XObject<</Fm1 12 0 R>>>>", "/Fm1 Do"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2,
                    std::string("<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]") +
                        c.node + ">>")
            .Object(3, std::string("<</Type/Page/Parent 2 0 R/Contents 5 0 R") + c.resources + ">>")
            .Object(4, "<</Type/Page/Parent 2 0 R>>")
            .Object(5, Stream("", c.content))
            .Object(10, RgbFunction(3, "{3 1 roll}"))
            .Object(11, "[/Separation/a/DeviceRGB 13 0 R]")
            .Object(12, Stream("/Subtype/Form/BBox[0 0 200 200]/Resources<</ColorSpace<<"
                               "/DefaultCMYK[/DeviceN[/c/m/y/k]/DeviceRGB 14 0 R]"
                               "/CSdrop/DeviceCMYK>>>>",
                               "0 1 0 0 k 0 0 200 200 re f"))
            .Object(13, RgbFunction(1, "{0 0}"))
            .Object(14, RgbFunction(4, "{pop pop pop pop 0 0 1}"));
        const std::string source = pdf.WriteTo(TempPath("default-spaces.pdf"));
        const std::string outputPath = TempPath("default-spaces-out.pdf");
        const std::string output = WriteWith(source, outputPath, 2, 2, false);
        EXPECT_EQ(output.find("/CSdrop"), std::string::npos) << c.name;
        EXPECT_FALSE(Rendered(outputPath, 1).empty()) << c.name;
        EXPECT_EQ(Rendered(outputPath, 1), Rendered(source, 1)) << c.name;
        EXPECT_EQ(QpdfCheck(outputPath), 0) << c.name;
    }
}

// An appearance stream without resources of its own draws with its page's,
// as viewers render it: what it uses stays, though the page's content does
// not use it. Every appearance state counts.
TEST(Resources, AppearanceWithoutResourcesDrawsWithItsPages) {
    struct Case {
        const char* name;
        const char* appearance;  // entries of the annotation
        bool downFontKept;
    };
    const Case cases[] = {
        {"one appearance", "/AP<</N 9 0 R>>", false},
        {"appearances by state", "/AS/On/AP<</N<</On 9 0 R/Off 10 0 R>>/D 10 0 R>>", true},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R/Annots[20 0 R]>>")
            .Object(4, "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>")
            .Object(5, "<</Font<</F1 7 0 R/F2 8 0 R/F3 11 0 R/F4 12 0 R>>>>")
            .Object(6, Stream("", "BT /F1 12 Tf 10 150 Td (Page) Tj ET"))
            .Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
            .Object(8, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Marker(APPEARANCEFONT)>>")
            .Object(9, Stream("/Subtype/Form/BBox[0 0 200 100]",
                              "BT /F2 24 Tf 10 40 Td (Stamped) Tj ET"))
            .Object(10,
                    Stream("/Subtype/Form/BBox[0 0 200 100]", "BT /F4 24 Tf 10 40 Td (Down) Tj ET"))
            .Object(11, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Marker(UNUSEDFONT)>>")
            .Object(12, "<</Type/Font/Subtype/Type1/BaseFont/Symbol/Marker(DOWNFONT)>>")
            .Object(20, std::string("<</Type/Annot/Subtype/Stamp/Rect[0 0 200 100]/F 4") +
                            c.appearance + ">>");
        const std::string source = pdf.WriteTo(TempPath("appearance.pdf"));
        const std::string outputPath = TempPath("appearance-out.pdf");
        const std::string output = WriteWith(source, outputPath, 2, 2, false);
        EXPECT_NE(output.find("APPEARANCEFONT"), std::string::npos) << c.name;
        EXPECT_EQ(output.find("DOWNFONT") != std::string::npos, c.downFontKept) << c.name;
        EXPECT_EQ(output.find("UNUSEDFONT"), std::string::npos) << c.name;
        EXPECT_EQ(Rendered(outputPath, 1), Rendered(source, 1)) << c.name;
        EXPECT_EQ(QpdfCheck(outputPath), 0) << c.name;
    }
}

}  // namespace
