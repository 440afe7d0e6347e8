// A reference is recognised by one rule wherever it stands, whether the
// object holding it is read as a parsed value or scanned token by token:
// every spelling the format allows is followed and renumbered, and a
// /Parent entry is left unfollowed only where it is a dictionary's own key.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"

namespace {

std::string Stream(const std::string& dictionary, const std::string& data) {
    return "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
           "\nendstream";
}

// The body of the output object that the first "<key> N 0 R" after `from`
// names; empty when there is none.
std::string ReferredBody(const std::string& output, const std::string& key, std::size_t from = 0) {
    const auto at = output.find(key + " ", from);
    if (at == std::string::npos) return {};
    const std::size_t number = at + key.size() + 1;
    const std::string n = output.substr(number, output.find(' ', number) - number);
    if (output.compare(number + n.size(), 4, " 0 R") != 0) return {};
    const auto body = output.find("\n" + n + " 0 obj\n");
    if (body == std::string::npos) return {};
    return output.substr(body, output.find("endobj", body) - body);
}

TEST(References, EverySpellingIsFollowedAndRenumbered) {
    const char* const spellings[] = {"9 0 R", "09 0 R", "9 00 R", "9\n0\nR", "9 0 %comment\nR"};
    enum class TPlace { InlineResources, ResourceObject, Annotation, PieceInfo };
    const std::pair<TPlace, const char*> places[] = {{TPlace::InlineResources, "inline"},
                                                     {TPlace::ResourceObject, "object"},
                                                     {TPlace::Annotation, "annotation"},
                                                     {TPlace::PieceInfo, "piece"}};
    for (const char* spelling : spellings) {
        for (const auto& [place, placeName] : places) {
            const std::string reference = spelling;
            // Font 9 is the one under test; where the reference is not in
            // the resources, the page draws with font 8.
            const bool inResources =
                place == TPlace::InlineResources || place == TPlace::ResourceObject;
            const std::string fonts =
                "<</Font<</F1 " + (inResources ? reference : "8 0 R") + ">>>>";
            std::string page = "<</Type/Page/Parent 2 0 R/Contents 10 0 R";
            page += place == TPlace::ResourceObject ? "/Resources 5 0 R" : "/Resources " + fonts;
            if (place == TPlace::Annotation) page += "/Annots[6 0 R]";
            if (place == TPlace::PieceInfo) page += "/PieceInfo 7 0 R";
            page += ">>";
            PdfFixture pdf;
            pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
                .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
                .Object(3, page)
                .Object(4, "<</Type/Page/Parent 2 0 R>>")
                .Object(5, fonts)
                .Object(6, "<</Type/Annot/Subtype/Text/Rect[0 0 10 10]/Extra " + reference + ">>")
                .Object(7, "<</App<</Private<</Extra " + reference + ">>>>>>")
                .Object(8, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>")
                .Object(9, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Marker(NINE)>>")
                .Object(10, Stream("", "BT /F1 12 Tf 20 100 Td (Spelt) Tj ET"));
            const std::string outputPath = TempPath("spelling-out.pdf");
            const std::string output =
                DeletePages(pdf.WriteTo(TempPath("spelling.pdf")), outputPath, 2, 2);
            const std::string where =
                std::string(placeName) + " [" + spelling + "]\n" + output.substr(0, 2000);
            const std::string key = inResources ? "/F1" : "/Extra";
            EXPECT_NE(ReferredBody(output, key).find("(NINE)"), std::string::npos) << where;
            std::string report;
            EXPECT_EQ(QpdfCheck(outputPath, &report), 0) << where << report;
            EXPECT_NE(PageText(outputPath, 1).find("Spelt"), std::string::npos) << where;
        }
    }
}

// The same values inside an annotation (read as a parsed value) and inside
// a page-piece dictionary (scanned token by token) carry the same objects.
TEST(References, ParentIsLeftOnlyAsADictionarysOwnKey) {
    struct Case {
        const char* before;
        const char* after;
        bool followed;
    };
    const Case cases[] = {
        {"[/Parent ", "]", true},
        {"<</Parent ", ">>", false},
        {"<</Parent[", "]>>", true},
        {"<</A/Parent/B ", ">>", true},
        {"<</K<41>/Parent ", ">>", false},
        {"<</K[/Parent]/Parent ", ">>", false},
        {"<</K<</Parent 1 0 R>>/L ", ">>", true},
    };
    std::string annotation = "<</Type/Annot/Subtype/Text/Rect[0 0 10 10]";
    std::string piece = "<</App<</Private<<";
    PdfFixture pdf;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "/E" + std::to_string(i) + " ";
        const int viaAnnotation = 20 + static_cast<int>(i);
        const int viaPiece = 40 + static_cast<int>(i);
        annotation +=
            key + cases[i].before + std::to_string(viaAnnotation) + " 0 R" + cases[i].after;
        piece += key + cases[i].before + std::to_string(viaPiece) + " 0 R" + cases[i].after;
        pdf.Object(viaAnnotation, "(OBJ" + std::to_string(viaAnnotation) + ")")
            .Object(viaPiece, "(OBJ" + std::to_string(viaPiece) + ")");
    }
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Annots[6 0 R]/PieceInfo 7 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(6, annotation + ">>")
        .Object(7, piece + ">>>>>>");
    const std::string outputPath = TempPath("parent-out.pdf");
    const std::string output = DeletePages(pdf.WriteTo(TempPath("parent.pdf")), outputPath, 2, 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (const int n : {20 + static_cast<int>(i), 40 + static_cast<int>(i)}) {
            const std::string marker = "(OBJ" + std::to_string(n) + ")";
            EXPECT_EQ(output.find(marker) != std::string::npos, cases[i].followed)
                << cases[i].before << n << cases[i].after;
        }
    }
    EXPECT_EQ(QpdfCheck(outputPath), 0);
}

}  // namespace
