// Damaged tables in incrementally updated files: whatever repairs the table,
// the newest revision is the one read, and the repair is reported.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"

namespace {

// An uncompressed object stream holding `body` as object n.
std::string ObjectStream(int n, const std::string& body) {
    const std::string header = std::to_string(n) + " 0 ";
    const std::string data = header + body;
    return "<</Type/ObjStm/N 1/First " + std::to_string(header.size()) + "/Length " +
           std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

std::string Replaced(std::string bytes, const std::string& from, const std::string& to,
                     bool last = true) {
    const auto at = last ? bytes.rfind(from) : bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Every table keyword garbled: only a rebuild can read the file.
std::string WithoutTables(std::string bytes) {
    for (auto at = bytes.find("\nxref\n"); at != std::string::npos; at = bytes.find("\nxref\n"))
        bytes[at + 4] = 'F';
    return bytes;
}

struct Loaded {
    TPDFAnalyst analyst;
    std::string text;  // object 4 as read
};

void Load(Loaded& loaded, const std::string& bytes, const std::string& name) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    loaded.analyst.LoadFromFile(path);
    const auto object = loaded.analyst.GetObjectStream(4);
    loaded.text.assign(reinterpret_cast<const char*>(object->Memory()),
                       static_cast<std::size_t>(object->Size()));
}

PdfFixture TwoRevisions() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, "<</Length 3>>stream\nold\nendstream")
        .Update()
        .Object(4, "<</Length 3>>stream\nnew\nendstream");
    return pdf;
}

}  // namespace

// The newest table is damaged, or startxref misses it: the newest text is
// read and the load says it repaired the file. A table found by a search
// is taken only when it is the newest one.
TEST(Repair, ReadsTheNewestRevisionAndSaysItRepaired) {
    const std::string good = TwoRevisions().Build();
    struct Case {
        const char* name;
        std::string bytes;
        bool repaired;
    };
    const Case cases[] = {
        {"intact", good, false},
        {"last-keyword-garbled", Replaced(good, "\nxref\n", "\nxreF\n"), true},
        {"startxref-off-by-some",
         TwoRevisions().StartXref(static_cast<long>(good.rfind("\nxref\n")) - 5).Build(), true},
        {"startxref-beyond-the-file", TwoRevisions().StartXref(99999999).Build(), true},
        {"no-table-left", WithoutTables(good), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded;
        ASSERT_NO_THROW(Load(loaded, c.bytes, std::string(c.name) + ".pdf"));
        EXPECT_EQ(loaded.analyst.Repaired(), c.repaired);
        EXPECT_NE(loaded.text.find("new"), std::string::npos) << loaded.text;
    }
}

// In a rebuild, a copy in an object stream and a copy standing in the file
// are ordered by where they stand: the later one wins, either way round.
TEST(Repair, RebuildTakesTheLaterOfADirectAndAPackedCopy) {
    auto file = [](bool packedFirst) {
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R>>")
            .Object(5, "<</Length 0>>stream\n\nendstream");
        const std::string older = packedFirst ? ObjectStream(4, "(old)") : "(old)";
        const std::string newer = packedFirst ? "(new)" : ObjectStream(4, "(new)");
        pdf.Object(packedFirst ? 6 : 4, older).Update().Object(packedFirst ? 4 : 7, newer);
        return WithoutTables(pdf.Build());
    };
    for (const bool packedFirst : {true, false}) {
        SCOPED_TRACE(packedFirst ? "packed, then direct" : "direct, then packed");
        Loaded loaded;
        ASSERT_NO_THROW(Load(loaded, file(packedFirst), "later-copy.pdf"));
        EXPECT_TRUE(loaded.analyst.Repaired());
        EXPECT_NE(loaded.text.find("(new)"), std::string::npos) << loaded.text;
    }
}
