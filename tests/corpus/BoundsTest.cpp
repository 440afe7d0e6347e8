// The resource bounds, each tripped by a small file through info and
// delete: the command ends at once, without a signal and (outside the
// sanitizer build) within a fixed address space, with its message or with
// an output that qpdf accepts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CorpusSupport.h"
#include "PdfFixture.h"

namespace {

constexpr int kGuardSeconds = 30;
const std::string kStream = "<</Length 3>>\nstream\nq Q\nendstream";

// Two pages; object 5 is the first page's contents.
PdfFixture TwoPages(const std::string& contents = kStream, const std::string& count = "2") {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count " + count + ">>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Object(5, contents);
    return pdf;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string HighObjectNumbers() {
    PdfFixture pdf;
    pdf.Object(8388600, "<</Type/Catalog/Pages 8388601 0 R>>")
        .Object(8388601, "<</Type/Pages/Kids[8388602 0 R 8388603 0 R]/Count 2>>")
        .Object(8388602, "<</Type/Page/Parent 8388601 0 R/MediaBox[0 0 612 792]>>")
        .Object(8388603, "<</Type/Page/Parent 8388601 0 R/MediaBox[0 0 612 792]>>")
        .Trailer("/Size 8388604 /Root 8388600 0 R");
    return pdf.Build();
}

std::string SubsectionClaiming(const std::string& count) {
    return Replaced(TwoPages().SingleSubsection(true).Build(), "xref\n0 6\n",
                    "xref\n0 " + count + "\n");
}

std::string PrevToItself() {
    PdfFixture pdf = TwoPages();
    const std::size_t xref = pdf.Build().rfind("\nxref\n") + 1;
    return pdf.Trailer("/Size 6 /Root 1 0 R /Prev " + std::to_string(xref)).Build();
}

struct TBoundCase {
    const char* name;
    std::string bytes;
    // The detail line of info's refusal; empty when the file is accepted.
    std::string loadMessage;
    // The refusal of "delete 2"; empty when the output is written.
    std::string deleteMessage;
};

TEST(Bounds, EachEndsInItsMessageOrAnOutputQpdfAccepts) {
    const TBoundCase cases[] = {
        // Numbers far beyond the file's size are held sparsely, never in a
        // table sized by the highest number.
        {"object numbers beyond the file", HighObjectNumbers(), "", ""},
        // Tables claiming more entries than the file can hold are not read:
        // the table is rebuilt from the objects instead.
        {"a subsection claiming two billion entries", SubsectionClaiming("2000000000"), "", ""},
        {"a subsection claiming more entries than the file holds", SubsectionClaiming("400000"), "",
         ""},
        // Nothing is sized by a stream's /Length: data that "endstream"
        // follows sooner ends there.
        {"a stream length of two gigabytes",
         TwoPages("<</Length 2147483647>>\nstream\nq Q\nendstream").Build(), "", ""},
        {"a stream length of two gigabytes by reference",
         TwoPages("<</Length 6 0 R>>\nstream\nq Q\nendstream").Object(6, "2147483647").Build(), "",
         ""},
        // The pages are those found in the tree, whatever the root's /Count says.
        {"a page count of two billion", TwoPages(kStream, "2147483647").Build(), "", ""},
        // A /Prev chain that returns to a section already read ends there.
        {"a section chain that loops", PrevToItself(), "", ""},
    };
    const std::string source = TempPath("bound.pdf");
    const std::string output = TempPath("bound-out.pdf");
    for (const TBoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(source, std::ios::binary | std::ios::trunc) << c.bytes;
        const TCliResult info = RunCli("info " + Quote(source), kGuardSeconds);
        if (c.loadMessage.empty()) {
            EXPECT_EQ(info.Status, 0) << info.Err;
        } else {
            EXPECT_EQ(info.Status, 1);
            EXPECT_EQ(info.Err, std::string("※このファイルは破損しているか未対応の形式です。\n") +
                                    c.loadMessage + "\n");
        }

        std::remove(output.c_str());
        const TCliResult run = RunCli(
            "delete " + Quote(source) + " 2 -o " + Quote(output) + " --quiet", kGuardSeconds);
        if (c.deleteMessage.empty()) {
            EXPECT_EQ(run.Status, 0) << run.Err;
            std::string report;
            EXPECT_NE(QpdfCheck(output, &report), 2) << report;
        } else {
            EXPECT_EQ(run.Status, 1);
            EXPECT_NE(run.Err.find(c.deleteMessage + "\n"), std::string::npos) << run.Err;
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

}  // namespace
