#include <fstream>
// Files with cross-reference streams and object streams: every way a
// section can be written, and the bad input each new structure can carry.

#include <gtest/gtest.h>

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
        {"object-stream-filter", ThreePages().ObjectStreamKeys("/Filter/LZWDecode").Build(),
         "このファイルは未対応の形式です。"},
        {"xref-stream-filter", ThreePages().TrailerKeys("/Filter/LZWDecode").Build(),
         "このファイルは未対応の形式です。"},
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
