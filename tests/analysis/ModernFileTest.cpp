// Files with cross-reference streams and object streams: every way a
// section can be written, and the bad input each new structure can carry.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "LoadError.h"
#include "ModernPdf.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

// Three pages; the catalog, the tree and the second page packed.
ModernPdf ThreePages() {
    ModernPdf pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>", true)
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 10 10]>>", true)
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 40]>>", true)
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox 6 0 R>>")
        .Object(6, "[0 0 50 50]", true);
    return pdf;
}

TEST(ModernFile, ReadsEveryKindOfSection) {
    struct Case {
        const char* name;
        ModernPdf pdf;
    };
    const Case cases[] = {
        {"plain", ThreePages()},
        {"predictor", ThreePages().Predictor(true)},
        {"index", ThreePages().SplitIndex(true)},
        {"predictor-and-index", ThreePages().Predictor(true).SplitIndex(true)},
        {"hybrid", ThreePages().Hybrid(true)},
        {"version-2.0", ThreePages().Version("2.0")},
        {"zero-width-type", ThreePages().Widths("[0 4 2]")},
        {"tiff-predictor", ThreePages().TiffPredictor(true)},
        {"hex-then-flate",
         ThreePages().Encoding("/Filter[/ASCIIHexDecode/FlateDecode]",
                               [](const std::string& d) { return AsciiHex(Deflated(d)); })},
        {"a85-then-flate",
         ThreePages().Encoding("/Filter[/A85/Fl]",
                               [](const std::string& d) { return Ascii85(Deflated(d)); })},
        {"hex-alone", ThreePages().Encoding("/Filter/ASCIIHexDecode", AsciiHex)},
        {"unfiltered", ThreePages().Encoding("", [](const std::string& d) { return d; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.pdf.Build();
        if (std::string(c.name) == "zero-width-type") {
            // Without a type field every entry is of type 1: make the packed
            // objects plain ones for this case.
            bytes = ModernPdf()
                        .Object(1, "<</Type/Catalog/Pages 2 0 R>>")
                        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
                        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>")
                        .Build();
        }
        const std::string path = TempPath(std::string(c.name) + ".pdf");
        std::ofstream(path, std::ios::binary) << bytes;
        TPDFAnalyst analyst;
        ASSERT_NO_THROW(analyst.LoadFromFile(path));
        EXPECT_FALSE(analyst.Repaired());
        if (std::string(c.name) == "zero-width-type") continue;
        TStringList pages;
        analyst.GetPageList(&pages);
        EXPECT_EQ(pages, (TStringList{"3", "4", "5"}));
        std::string box;
        analyst.GetMediaBox(3, box);
        EXPECT_EQ(box, "[0 0 10 10]");  // inherited from a packed node
        analyst.GetMediaBox(4, box);
        EXPECT_EQ(box, "[0 0 40 40]");
        analyst.GetMediaBox(5, box);
        EXPECT_EQ(box, " 6 0 R");  // a reference the writer resolves
        // A packed object reads like any other.
        const auto object = analyst.GetObjectStream(6);
        std::string text(static_cast<std::size_t>(object->Size()), '\0');
        object->ReadBuffer(text.data(), text.size());
        EXPECT_EQ(text.rfind("6 0 obj\n[0 0 50 50]", 0), 0u) << text;
    }
}

// Whatever /Length says, an object stream and a cross-reference stream are
// read up to their "endstream"; a stream whose length is right needs no
// repair.
TEST(ModernFile, ReadsStreamsWhateverTheirLength) {
    struct Case {
        const char* name;
        std::function<std::string(std::size_t, bool)> length;
        bool repaired;
    };
    const Case cases[] = {
        {"exact", [](std::size_t n, bool) { return std::to_string(n); }, false},
        {"too-short", [](std::size_t n, bool) { return std::to_string(n - 3); }, false},
        {"too-long", [](std::size_t n, bool) { return std::to_string(n + 5); }, false},
        {"far-too-long", [](std::size_t, bool) { return std::string("99999999"); }, false},
        {"missing", [](std::size_t, bool) { return std::string("/Missing true"); }, false},
        {"negative", [](std::size_t, bool) { return std::string("-1"); }, false},
        {"object-stream-indirect",
         [](std::size_t n, bool objectStream) {
             return objectStream ? std::string("30 0 R") : std::to_string(n);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModernPdf pdf = ThreePages().Lengths(c.length);
        if (std::string(c.name) == "object-stream-indirect") {
            pdf.Object(30, "0");  // a wrong length by reference: recovered like any other
        }
        const std::string path = pdf.WriteTo(TempPath(std::string(c.name) + "-lengths.pdf"));
        TPDFAnalyst analyst;
        ASSERT_NO_THROW(analyst.LoadFromFile(path));
        EXPECT_EQ(analyst.Repaired(), c.repaired);
        EXPECT_EQ(analyst.PageCount(), 3);
        std::string box;
        analyst.GetMediaBox(4, box);
        EXPECT_EQ(box, "[0 0 40 40]");
    }
}

// The index a table gives for a packed object is only a hint: the object
// is found by its number in the stream, as other readers do.
TEST(ModernFile, FindsPackedObjectsByNumberWhateverTheIndex) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(ThreePages().IndexHint(1, 3).IndexHint(4, 0).IndexHint(6, 7).WriteTo(
        TempPath("wrong-index.pdf")));
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), 3);
    std::string box;
    analyst.GetMediaBox(4, box);
    EXPECT_EQ(box, "[0 0 40 40]");
    const auto object = analyst.GetObjectStream(6);
    std::string text(static_cast<std::size_t>(object->Size()), '\0');
    object->ReadBuffer(text.data(), text.size());
    EXPECT_EQ(text.rfind("6 0 obj\n[0 0 50 50]", 0), 0u) << text;
}

// Bad structures end in a clear error or in a rebuild, never in a crash.
TEST(ModernFile, RefusesOrRebuildsBadStructures) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // "" when the file loads (rebuilt)
    };
    const Case cases[] = {
        {"widths-over-eight", ThreePages().Widths("[1 9 2]").Build(), ""},
        {"index-beyond-size", ThreePages().TrailerKeys("/Index[0 90]").Build(), ""},
        {"header-out-of-order", ThreePages().ObjectStreamHeader("1 40 2 0 4 60 6 70").Build(),
         "オブジェクトストリームが不正です。"},
        {"header-past-the-data", ThreePages().ObjectStreamHeader("1 0 2 30 4 60 6 99999").Build(),
         "オブジェクトストリームが不正です。"},
        // Object 1 claimed by another entry of the stream: the rebuild takes
        // the stream's own word, which leaves the catalog without a tree.
        {"claimed-by-another-stream", ThreePages().ObjectStreamHeader("2 0 1 30 4 60 6 70").Build(),
         "FirstPagesIDが正確に取得できませんでした。"},
        // An entry naming a page as its object stream: the rebuild finds
        // the real one.
        {"entry-names-a-page", ThreePages().StreamOf(1, 3).Build(), ""},
        // An image codec is never decoded: the file is refused, not rebuilt.
        {"object-stream-image-filter", ThreePages().Encoding("/Filter/DCTDecode", Deflated).Build(),
         "このファイルは未対応の形式です。"},
        // A known filter that does not decode the data: a broken table is
        // rebuilt, but a broken object stream adds nothing, so the objects
        // packed in it are missing.
        {"object-stream-wrong-filter", ThreePages().Encoding("/Filter/LZWDecode", Deflated).Build(),
         "オブジェクトIDが不正です。"},
        // A key given twice: the first entry is the one read, as everywhere.
        {"object-stream-filter-given-twice",
         ThreePages().ObjectStreamKeys("/Filter/LZWDecode").Build(), ""},
        {"xref-stream-wrong-filter", ThreePages().TrailerKeys("/Filter/LZWDecode").Build(), ""},
        {"inflates-too-far",
         ThreePages().Object(7, "(" + std::string(6 * 1024 * 1024, '0') + ")", true).Build(),
         "ストリーム読み込みエラー"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes, c.name), c.message) << c.name;
}

// /Encrypt in the stream's dictionary alone marks the file; nothing packed
// is opened.
TEST(ModernFile, FindsEncryptionInTheStreamDictionary) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(
        ThreePages().TrailerKeys("/Encrypt 40 0 R").WriteTo(TempPath("encrypted.pdf")));
    EXPECT_TRUE(analyst.Encrypted());
    EXPECT_FALSE(analyst.HasObjectData(1));
    EXPECT_EQ(analyst.PageCount(), -1);
}

// A damaged file with object streams is rebuilt with its packed objects.
TEST(ModernFile, RebuildIndexesPackedObjects) {
    std::string bytes = ThreePages().Build();
    bytes.replace(bytes.rfind("startxref\n") + 10, 1, "9");  // the offset no longer leads anywhere
    const std::string path = TempPath("rebuilt-modern.pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), 3);
}

}  // namespace
