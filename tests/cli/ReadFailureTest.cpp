// A source file the system fails to read is no damaged file: the run ends
// with the read message, repairs nothing and leaves no output. The failure
// is real: a preloaded shim makes pread fail with EIO on chosen bytes.

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

const std::string kReadFailure =
    CliSaid("ストリーム読み込みエラー。ディスクの読み書き中にエラーが発生しました。\n");

std::string StreamObject(const std::string& data) {
    return "<</Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// Two pages, each drawn by a content stream far longer than one read block,
// so that the page after the first stream and the table at the end lie in
// blocks of their own.
PdfFixture TwoLongPages() {
    std::string drawing;
    while (drawing.size() < 160000) drawing += "0 0 m 100 100 l S\n";
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, StreamObject(drawing))
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 6 0 R>>")
        .Object(6, StreamObject(drawing));
    return pdf;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The names in a folder besides "." and "..", hidden temporary files included.
int EntryCount(const std::string& folder) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    for (dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(dir);
    return count;
}

TEST(ReadFailure, EndsTheRunWithTheReadMessageAndNoOutput) {
    const PdfFixture pdf = TwoLongPages();
    const std::string source = pdf.WriteTo(TempPath("long-pages.pdf"));
    const long size = static_cast<long>(ReadFileBytes(source).size());
    const long page2 = pdf.Offsets().at(5);
    const long stream1 = pdf.Offsets().at(4);
    const long stream2 = pdf.Offsets().at(6);
    struct Case {
        const char* name;
        long from, to;      // the bad bytes
        const char* range;  // the pages deleted; none: info
        int code;
    };
    const Case cases[] = {
        // The table at the end: nothing loads.
        {"table", size - 30, size, nullptr, 1},
        {"table", size - 30, size, "1", 1},
        // Only the page after the first stream: the load would otherwise
        // rebuild the table without it.
        {"second-page", page2, page2 + 1, nullptr, 1},
        {"second-page", page2, page2 + 1, "1", 1},
        // Inside the first page's drawing, which the load never reads.
        {"first-drawing", stream1 + 80000, stream1 + 80001, nullptr, 0},
        {"first-drawing", stream1 + 80000, stream1 + 80001, "1", 0},
        {"first-drawing", stream1 + 80000, stream1 + 80001, "2", 1},
        // Inside the second page's drawing, copied in the kernel when kept.
        {"second-drawing", stream2 + 80000, stream2 + 80001, "1", 1},
        {"second-drawing", stream2 + 80000, stream2 + 80001, "2", 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        const bool deletes = c.range != nullptr;
        const std::string label = std::string(c.name) + ": " + (deletes ? c.range : "info");
        const std::string folder = TempPath("read-failure-" + std::to_string(run++));
        ::mkdir(folder.c_str(), 0755);
        const std::string output = folder + "/out.pdf";
        // The sanitizer runtime would refuse a library preloaded before it.
        const std::string environment =
            "ASAN_OPTIONS=verify_asan_link_order=0 PDFEX_FAIL_READ_FILE=" + source +
            " PDFEX_FAIL_READ_FROM=" + std::to_string(c.from) +
            " PDFEX_FAIL_READ_TO=" + std::to_string(c.to) +
            " LD_PRELOAD=" PDFEX_READ_FAILURE_SHIM " ";
        TCliRun result;
        const std::string errPath = TempPath("stderr.txt");
        const std::string arguments =
            deletes ? "delete " + source + " " + c.range + " -o " + output : "info " + source;
        result.code =
            RunCommand(environment + CliPath() + " " + arguments + " 2>" + errPath, &result.out);
        result.err = ReadFileBytes(errPath);

        EXPECT_EQ(result.code, c.code) << label;
        EXPECT_EQ(result.err, c.code == 0 ? "" : kReadFailure) << label;
        if (deletes) {
            EXPECT_EQ(Exists(output), c.code == 0) << label;
            EXPECT_EQ(EntryCount(folder), c.code == 0 ? 1 : 0) << label;
        } else {
            EXPECT_EQ(result.out.find("repaired"), std::string::npos) << label;
            EXPECT_EQ(result.out.empty(), c.code != 0) << label;
        }
    }
}

}  // namespace
