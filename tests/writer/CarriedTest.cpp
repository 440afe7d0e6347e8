// What the kept pages carry: every entry of the page, annotations and links,
// form fields, the outline, page labels, named destinations, layers and the
// catalog entries that concern them; links, items and fields of deleted
// pages are left out. Checked with qpdf --json (tests/writer/carried.py),
// pdfinfo and the written bytes.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "records/PDFInfo.h"
#include "text/PDFCode.h"
#include "writer/PDFExcisor.h"

namespace {

std::string Stream(const std::string& dictionary, const std::string& data) {
    return "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
           "\nendstream";
}

std::string Content(const std::string& text) {
    return Stream("", "BT /F1 14 Tf 20 100 Td (" + text + ") Tj ET");
}

// Four pages. Page 1 links to page 2 (deleted) three ways (the first link
// has a pop-up), to page 3 by a named destination, and has a note with a
// pop-up. Page 2 has a
// form field and a note of its own. Page 3 has a filled-in field and its own
// crop box; page 4 links back to page 1 by an action and inherits the
// node's crop box. The catalog has an outline, labels, names, a form, a
// layer, metadata, a language, a page mode and an open action on page 2.
PdfFixture CarriedDocument() {
    PdfFixture pdf;
    pdf.Object(1,
               "<</Type/Catalog/Pages 2 0 R/Outlines 30 0 R/PageLabels<</Nums[0<</S/r>>2<</S/D"
               "/P(A-)/St 5>>]>>/Names<</Dests 40 0 R/EmbeddedFiles<</Names[(a.txt)45 0 R]>>>>"
               "/AcroForm<</Fields[50 0 R 51 0 R]/DR<</Font<</Helv 9 0 R>>>>/DA(/Helv 0 Tf 0 g)"
               "/NeedAppearances true/XFA 55 0 R>>/OCProperties<</OCGs[60 0 R]/D<</OFF[60 0 R]"
               "/Order[60 0 R]>>>>/Metadata 61 0 R/Lang(en-US)/PageMode/UseOutlines"
               "/OpenAction[4 0 R/Fit]>>")
        .Object(2,
                "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 200 200]"
                "/CropBox[5 5 195 195]/Resources<</Font<</F1 9 0 R>>>>>>")
        .Object(3,
                "<</Type/Page/Parent 2 0 R/Contents 11 0 R/Annots[20 0 R 21 0 R 22 0 R 23 0 R"
                " 24 0 R 63 0 R 64 0 R]/Thumb 29 0 R/StructParents 0>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/Contents 12 0 R/Annots[25 0 R 52 0 R]>>")
        .Object(5,
                "<</Type/Page/Parent 2 0 R/Contents 13 0 R/Annots[53 0 R]"
                "/CropBox[10 10 190 190]/UserUnit 1>>")
        .Object(6, "<</Type/Page/Parent 2 0 R/Contents 14 0 R/Annots[26 0 R]>>")
        .Object(9, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
        .Object(11, Content("Page one"))
        .Object(12, Content("Page two"))
        .Object(13, Content("Page three"))
        .Object(14, Content("Page four"))
        .Object(20, "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]/Dest[4 0 R/Fit]/Popup 27 0 R>>")
        .Object(21, "<</Type/Annot/Subtype/Link/Rect[0 10 10 20]/Dest(Chap3)>>")
        .Object(22,
                "<</Type/Annot/Subtype/Text/Rect[0 20 10 30]/Contents(kept note)"
                "/Popup 28 0 R/P 3 0 R>>")
        .Object(23, "<</Type/Annot/Subtype/Popup/Rect[0 40 10 50]/Parent 20 0 R>>")
        .Object(24,
                "<</Type/Annot/Subtype/Link/Rect[0 50 10 60]"
                "/A<</S/URI/URI(https://example.org/)>>>>")
        .Object(25, "<</Type/Annot/Subtype/Text/Rect[0 0 10 10]/Contents(DELETEDNOTE)/P 4 0 R>>")
        .Object(26,
                "<</Type/Annot/Subtype/Link/Rect[0 0 10 10]"
                "/A<</S/GoTo/D[3 0 R/XYZ 0 0 0]>>>>")
        .Object(27, "<</Type/Annot/Subtype/Popup/Rect[0 60 10 70]/Parent 20 0 R>>")
        .Object(28, "<</Type/Annot/Subtype/Popup/Rect[0 70 10 80]/Parent 22 0 R>>")
        .Object(29, Stream("/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "t"))
        .Object(30, "<</Type/Outlines/First 31 0 R/Last 35 0 R/Count 5>>")
        .Object(31, "<</Title(One)/Parent 30 0 R/Next 32 0 R/Dest[3 0 R/Fit]>>")
        .Object(32, "<</Title(Two)/Parent 30 0 R/Prev 31 0 R/Next 33 0 R/Dest(Chap2)>>")
        .Object(33,
                "<</Title(Parent)/Parent 30 0 R/Prev 32 0 R/Next 35 0 R/First 34 0 R/Last 34 0 R"
                "/Count 1/A<</S/GoTo/D[4 0 R/Fit]>>/SE 62 0 R>>")
        .Object(34, "<</Title(Three)/Parent 33 0 R/Dest[5 0 R/Fit]>>")
        .Object(35,
                "<</Title(Web)/Parent 30 0 R/Prev 33 0 R/A<</S/URI/URI(https://example.org/)>>>>")
        .Object(40, "<</Names[(Chap2)[4 0 R/Fit](Chap3)[5 0 R/Fit](Unused)[3 0 R/Fit]]>>")
        .Object(45, "<</Type/Filespec/F(a.txt)/EF<</F 46 0 R>>>>")
        .Object(46, Stream("/Type/EmbeddedFile", "attached"))
        .Object(50, "<</FT/Tx/T(secret)/V(SECRETVALUE)/Kids[52 0 R]>>")
        .Object(51, "<</FT/Tx/T(name)/V(Alice)/Kids[53 0 R 54 0 R]>>")
        .Object(52, "<</Type/Annot/Subtype/Widget/Rect[0 0 50 20]/Parent 50 0 R/P 4 0 R>>")
        .Object(53,
                "<</Type/Annot/Subtype/Widget/Rect[20 20 120 40]/Parent 51 0 R/P 5 0 R"
                "/AP<</N 56 0 R>>>>")
        .Object(54, "<</Type/Annot/Subtype/Widget/Rect[0 0 50 20]/Parent 51 0 R/P 4 0 R>>")
        .Object(55, Stream("", "<xdp:xdp>SECRETXFA</xdp:xdp>"))
        .Object(56, Stream("/Subtype/Form/BBox[0 0 100 20]/Resources<</Font<</Helv 9 0 R>>>>",
                           "BT /Helv 10 Tf 2 5 Td (Alice) Tj ET"))
        .Object(60, "<</Type/OCG/Name(Layer)>>")
        .Object(61, Stream("/Type/Metadata/Subtype/XML", "<x:xmpmeta/>"))
        .Object(62, "<</Type/StructElem/S/P/Alt(STRUCTURE)>>")
        .Object(63, "<</Type/Annot/Subtype/Link/Rect[0 80 10 90]/Dest(Chap2)>>")
        .Object(64,
                "<</Type/Annot/Subtype/Link/Rect[0 90 10 99]/A<</S/GoTo/D[4 0 R/Fit]>>"
                "/NM(LINKTOTWO)>>");
    return pdf;
}

std::string Catalog(const std::string& file) {
    const auto start = file.find("\n1 0 obj\n") + 1;
    return file.substr(start, file.find("endobj\n", start) - start);
}

std::string CropBox(const std::string& path, int page) {
    std::string report;
    RunCommand("pdfinfo -box -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                   path + "' 2>/dev/null | grep CropBox",
               &report);
    return report.substr(report.find(':') + 1);
}

TEST(Carried, KeptPagesKeepWhatBelongsToThem) {
    const std::string source = CarriedDocument().WriteTo(TempPath("carried.pdf"));
    const std::string outputPath = TempPath("carried-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2);
    std::string report;
    EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << report;
    EXPECT_EQ(RunCommand("python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/carried.py' '" +
                             source + "' '" + outputPath + "' 2 2",
                         &report),
              0)
        << report;

    // Nothing of page 2: its note, its field and value, the name that led
    // there, the open action on it; nor the form's whole-document XFA or the
    // structure tree.
    for (const char* gone : {"DELETEDNOTE", "SECRETVALUE", "SECRETXFA", "(secret)", "Chap2",
                             "STRUCTURE", "/OpenAction", "/StructParents", "/XFA", "LINKTOTWO"})
        EXPECT_EQ(output.find(gone), std::string::npos) << gone;
    // The field's widget on page 2 is left out with its page.
    EXPECT_EQ(output.find("/Subtype/Widget"), output.rfind("/Subtype/Widget"));
    // A name nothing in the file uses stays: links from outside may.
    for (const char* kept : {"(Alice)", "(kept note)", "Chap3", "(Unused)", "(a.txt)", "attached",
                             "/OCProperties", "/Lang (en-US)", "/PageMode /UseOutlines",
                             "/Metadata", "/NeedAppearances true", "/Thumb", "/UserUnit 1"})
        EXPECT_NE(output.find(kept), std::string::npos) << kept;
    // The catalog keeps the writer's own lines first.
    EXPECT_EQ(Catalog(output).rfind("1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n/Outlines ", 0),
              0u);
    EXPECT_EQ(CropBox(outputPath, 1), CropBox(source, 1));
    EXPECT_EQ(CropBox(outputPath, 2), CropBox(source, 3));
    EXPECT_EQ(CropBox(outputPath, 3), CropBox(source, 4));
    EXPECT_NE(CropBox(outputPath, 2), CropBox(outputPath, 3));
}

TEST(Carried, PagesOnlyWritesTheBarePages) {
    const std::string source = CarriedDocument().WriteTo(TempPath("bare.pdf"));
    TDeletionOptions options;
    options.PagesOnly = true;
    const std::string outputPath = TempPath("bare-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2, options);
    EXPECT_EQ(Catalog(output), "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\n");
    EXPECT_NE(output.find("3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 200 200]\n"
                          "/Resources <</Font<</F1 6 0 R>>>>\n/Contents 7 0 R\n/Rotate 0\n>>\n"),
              std::string::npos)
        << output;
    for (const char* gone : {"/Annots", "DELETEDNOTE", "SECRETVALUE", "Alice", "/CropBox"})
        EXPECT_EQ(output.find(gone), std::string::npos) << gone;
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

TEST(Carried, OutlineAndLabelsFollowTheKeptPages) {
    // Deleting page 1 removes the item "One"; page labels start at ii.
    const std::string source = CarriedDocument().WriteTo(TempPath("outline.pdf"));
    const std::string outputPath = TempPath("outline-out.pdf");
    DeletePages(source, outputPath, 1, 1);
    std::string report;
    EXPECT_EQ(RunCommand("python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/carried.py' '" +
                             source + "' '" + outputPath + "' 1 1",
                         &report),
              0)
        << report;
    std::string labels;
    RunCommand("qpdf --json --json-key=pagelabels '" + outputPath + "'", &labels);
    EXPECT_NE(labels.find("\"/St\": 2"), std::string::npos) << labels;
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

// The information dictionary as pdfinfo and qpdf read it.
std::string InfoReport(const std::string& path) {
    std::string info, json;
    RunCommand("pdfinfo -isodates '" + path +
                   "' | grep -v -E '^(Pages|File size|Page size|"
                   "PDF version|Optimized|Page rot|Tagged|UserProperties|Suspects|Form|JavaScript|"
                   "Encrypted)'",
               &info);
    RunCommand(
        "qpdf --json --json-key=qpdf '" + path +
            "' | python3 -c \"import json,sys; d=json.load(sys.stdin)['qpdf'][1];"
            " v=lambda x: d['obj:'+x]['value'] if str(x).endswith(' R') else x;"
            " print(sorted((k, v(x)) for k, x in v(d['trailer']['value']['/Info']).items()))\"",
        &json);
    return info + json;
}

TEST(Carried, InformationReadsAsTheSources) {
    struct Case {
        const char* name;
        const char* info;
    };
    const Case cases[] = {
        // "Café ✓ € ü" in UTF-16: the code page lacks all four.
        {"characters the code page lacks",
         "<</Title<FEFF0043006100660065002000E9002027130020 20AC002000FC>/Author(Ann)>>"},
        // "Renée" in PDFDocEncoding; a dash and a bullet of that encoding.
        {"PDFDocEncoding", "<</Title(Ren\351e)/Subject(a \204 b \200)>>"},
        {"keys beyond the nine and other values",
         "<</Custom(value)/Company<48656C6C6F>/Count 3/Flag true/Trapped/False"
         "/ModDate(D:2024)/Keywords 15 0 R>>"},
        {"a key given twice", "<</Title(first)/Title(second)>>"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf = FivePages();
        pdf.Object(14, c.info)
            .Object(15, "(by reference \\(x\\))")
            .Trailer("/Size 16 /Root 1 0 R /Info 14 0 R");
        const std::string source = pdf.WriteTo(TempPath("info.pdf"));
        const std::string output = TempPath("info-out.pdf");
        DeletePages(source, output, 2, 3);
        EXPECT_EQ(InfoReport(output), InfoReport(source)) << c.name;
        EXPECT_EQ(QpdfCheck(output), 0) << c.name;
    }
}

TEST(Carried, InformationTheCallerSetsWins) {
    PdfFixture pdf = FivePages();
    pdf.Object(14, "<</Title<FEFF00E90020263A>/Author(Ren\351e)/Custom(kept)>>")
        .Trailer("/Size 15 /Root 1 0 R /Info 14 0 R");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("caller.pdf")));
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    info.SetValues("New title", info.Subject(), info.Author(), info.Keywords(), info.Creator(),
                   info.Producer(), info.CreationDate(), info.ModDate(), info.Trapped());
    for (const bool pagesOnly : {false, true}) {
        TPDFExcisor writer;
        writer.DocInfo().Assign(info);
        writer.PagesOnly = pagesOnly;
        const std::string output = TempPath("caller-out.pdf");
        writer.Execute(analyst, output, 1, 1, nullptr, nullptr);
        const std::string bytes = ReadFileBytes(output);
        EXPECT_NE(bytes.find("/Title (" + EncodeTextString("New title") + ")"), std::string::npos);
        // Left as loaded: the source's bytes, and its other keys, unless
        // only the bare pages are written.
        EXPECT_EQ(bytes.find("/Author (Ren\351e)") != std::string::npos, !pagesOnly);
        EXPECT_EQ(bytes.find("/Custom (kept)") != std::string::npos, !pagesOnly);
    }
}

std::string CarriedReport(const std::string& source, const std::string& output, int first,
                          int last) {
    std::string report;
    const int status =
        RunCommand("python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/carried.py' '" + source +
                       "' '" + output + "' " + std::to_string(first) + " " + std::to_string(last),
                   &report);
    return status == 0 ? "" : report + "(failed)";
}

// Every named destination that leads to a kept page stays, though nothing
// in the file uses it: addresses like "file.pdf#name" and other documents'
// links name it. Names of a tree with kids and of the catalog's older
// /Dests dictionary; those of the deleted page go.
TEST(Carried, NamedDestinationsOfKeptPagesStay) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Names<</Dests 10 0 R>>/Dests 13 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(5, "<</Type/Page/Parent 2 0 R>>")
        .Object(10, "<</Kids[11 0 R 12 0 R]>>")
        .Object(11, "<</Limits[(Alpha)(GoneTree)]/Names[(Alpha)[3 0 R/Fit](GoneTree)[4 0 R/Fit]]>>")
        .Object(12, "<</Limits[(Later)(Zeta)]/Names[(Later)14 0 R(Zeta)[5 0 R/XYZ 0 100 0]]>>")
        .Object(13, "<</Old[5 0 R/Fit]/GoneOld[4 0 R/Fit]>>")
        .Object(14, "<</D[3 0 R/FitH 50]>>");
    const std::string source = pdf.WriteTo(TempPath("names.pdf"));
    const std::string outputPath = TempPath("names-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2);
    for (const char* kept : {"(Alpha)", "(Later)", "(Zeta)", "/Old"})
        EXPECT_NE(output.find(kept), std::string::npos) << kept;
    for (const char* gone : {"GoneTree", "GoneOld"})
        EXPECT_EQ(output.find(gone), std::string::npos) << gone;
    EXPECT_EQ(CarriedReport(source, outputPath, 2, 2), "");
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

// Name and number trees whose kids lead back to a node already walked are
// read once through: every leaf counts, and the run ends.
TEST(Carried, TreesThatLoopAreWalkedOnce) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Names<</Dests 10 0 R>>/PageLabels 20 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(5, "<</Type/Page/Parent 2 0 R>>")
        .Object(10, "<</Kids[11 0 R 10 0 R]>>")
        .Object(11, "<</Names[(First)[3 0 R/Fit]]/Kids[10 0 R 12 0 R]>>")
        .Object(12, "<</Names[(Last)[5 0 R/Fit]]/Kids[11 0 R]>>")
        .Object(20, "<</Kids[21 0 R 20 0 R]>>")
        .Object(21, "<</Nums[0<</P(Front-)>>2<</S/r>>]/Kids[20 0 R]>>");
    const std::string source = pdf.WriteTo(TempPath("tree-loop.pdf"));
    const std::string outputPath = TempPath("tree-loop-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 2);
    for (const char* kept : {"(First)", "(Last)", "(Front-)", "/S /r"})
        EXPECT_NE(output.find(kept), std::string::npos) << kept;
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

std::string ValueAt(const std::string& path, const std::string& steps) {
    std::string value;
    RunCommand(
        "python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/value_at.py' '" + path + "' " + steps,
        &value);
    return value;
}

// Catalog entries of the whole document go with it, each with the objects
// it names: output intents (PDF/A, PDF/X), the document's scripts,
// associated files, document actions, the base of addresses, the portfolio
// and the version. /MarkInfo stays behind with the structure tree.
TEST(Carried, CatalogEntriesOfTheWholeDocument) {
    PdfFixture pdf = FivePages();
    pdf.Update()
        .Object(1,
                "<</Type/Catalog/Pages 2 0 R/Version/1.7/OutputIntents[<</Type/OutputIntent"
                "/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)/DestOutputProfile 20 0 R>>]"
                "/Names<</JavaScript<</Names[(calc)21 0 R]>>>>/AF[22 0 R]/AA<</WC 24 0 R>>"
                "/URI<</Base(https://example.org/)>>/Collection<</Type/Collection/View/T"
                "/Schema 25 0 R>>/MarkInfo<</Marked true>>/StructTreeRoot 26 0 R>>")
        .Object(20, "<</N 3/Marker(PROFILEMARK)/Length 3>>\nstream\nicc\nendstream")
        .Object(21, "<</S/JavaScript/JS(SCRIPTMARK)>>")
        .Object(22, "<</Type/Filespec/F(data.xml)/AFRelationship/Data/EF<</F 23 0 R>>>>")
        .Object(23, "<</Type/EmbeddedFile/Marker(FILEMARK)/Length 4>>\nstream\ndata\nendstream")
        .Object(24, "<</S/JavaScript/JS(CLOSEMARK)>>")
        .Object(25, "<</Type/CollectionSchema/Name<</Subtype/S/N(SCHEMAMARK)>>>>")
        .Object(26, "<</Type/StructTreeRoot/Marker(STRUCTMARK)>>");
    const std::string source = pdf.WriteTo(TempPath("catalog.pdf"));
    const std::string outputPath = TempPath("catalog-out.pdf");
    const std::string output = DeletePages(source, outputPath, 2, 3);
    struct Case {
        const char* steps;
        const char* value;  // null: not carried
    };
    const Case cases[] = {
        {"/Root/Version", "\"/1.7\""},
        {"/Root/OutputIntents/0/DestOutputProfile/Marker", "\"u:PROFILEMARK\""},
        {"/Root/Names/JavaScript/Names/1/JS", "\"u:SCRIPTMARK\""},
        {"/Root/AF/0/EF/F/Marker", "\"u:FILEMARK\""},
        {"/Root/AA/WC/JS", "\"u:CLOSEMARK\""},
        {"/Root/URI/Base", "\"u:https://example.org/\""},
        {"/Root/Collection/Schema/Name/N", "\"u:SCHEMAMARK\""},
        {"/Root/MarkInfo", nullptr},
        {"/Root/StructTreeRoot", nullptr},
    };
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            EXPECT_EQ(ValueAt(outputPath, c.steps), "null\n") << c.steps;
            continue;
        }
        EXPECT_EQ(ValueAt(source, c.steps), std::string(c.value) + "\n") << c.steps;
        EXPECT_EQ(ValueAt(outputPath, c.steps), std::string(c.value) + "\n") << c.steps;
    }
    EXPECT_EQ(output.find("STRUCTMARK"), std::string::npos);
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

}  // namespace
