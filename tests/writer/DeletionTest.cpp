// The use case shared by the window and the command line: the page-range
// dialog's checks and the run that fills the document information.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BadSectorStream.h"
#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"

namespace {

TEST(CheckPageRange, ChecksInTheDialogsOrder) {
    struct Case {
        const char* first;
        const char* last;
        int pageCount;
        int rangeFirst, rangeLast;
        const char* message;  // empty: accepted
    };
    const char* const notInteger = "整数値ではない値が含まれています。";
    const char* const tooSmall = "ページ番号が小さすぎます。";
    const char* const tooLarge = "ページ番号が大きすぎます。";
    const char* const everyPage = "すべてのページを削除することはできません。";
    const Case cases[] = {
        {"3", "3", 12, 3, 3, ""},
        {"7", "4", 12, 4, 7, ""},
        {"2", "12", 12, 2, 12, ""},
        {"", "3", 12, -1, -1, notInteger},
        {"2.5", "3", 12, -1, -1, notInteger},
        {"1.", "3", 12, -1, -1, notInteger},
        {"-1", "3", 12, -1, -1, notInteger},
        {"2", "99999999999", 12, -1, -1, notInteger},
        {"0", "x", 12, -1, -1, notInteger},
        {"-5", "3", 12, -1, -1, tooSmall},
        {"0", "13", 12, -1, -1, tooSmall},
        {"13", "3", 12, -1, -1, tooLarge},
        {"12", "1", 12, 1, 12, everyPage},
        {"1", "1", 1, 1, 1, everyPage},
    };
    for (const Case& c : cases) {
        const TPageRangeCheck check = CheckPageRange(c.first, c.last, c.pageCount);
        EXPECT_EQ(check.Message, c.message) << c.first << " " << c.last;
        EXPECT_EQ(check.Accepted(), std::string(c.message).empty());
        EXPECT_EQ(check.First, c.rangeFirst) << c.first << " " << c.last;
        EXPECT_EQ(check.Last, c.rangeLast) << c.first << " " << c.last;
    }
}

TEST(RunDeletion, CopiesTheSourcesDocumentInformation) {
    PdfFixture pdf = FivePages();
    pdf.Object(14, "<</Title(Report)/ModDate(D:20240102030405Z)>>")
        .Trailer("/Size 15 /Root 1 0 R /Info 14 0 R");
    const std::string source = pdf.WriteTo(TempPath("info-source.pdf"));
    const std::string output = DeletePages(source, TempPath("info-run.pdf"), 5, 5);
    EXPECT_NE(output.find("<<\n/Title (" + EncodeTextString("Report") +
                          ")\n/ModDate (D:20240102030405Z)\n>>\nendobj\nxref\n"),
              std::string::npos);
}

// A kept page whose drawing or resources the system fails to read: the run
// ends with the read message and leaves no output, instead of writing the
// page without them.
TEST(RunDeletion, EndsWithTheReadFailureAndNoOutput) {
    PdfFixture pdf = LongDrawingPages();
    const std::string bytes = pdf.Build();
    const long inDrawing = DrawingMiddle(pdf);
    const long inResources = pdf.Offsets().at(6) + 6000;
    struct Case {
        long bad;
        int deleted;
        bool fails;
    };
    const Case cases[] = {
        {inDrawing, 1, false},
        {inDrawing, 2, true},
        {inResources, 1, true},
        {inResources, 2, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string label =
            std::to_string(c.bad) + " without page " + std::to_string(c.deleted);
        TPDFAnalyst analyst;
        analyst.LoadFromStream(std::make_unique<TBadSectorStream>(bytes, c.bad, c.bad + 1));
        const std::string output = TempPath("unreadable-" + std::to_string(run++) + ".pdf");
        std::string message;
        try {
            RunDeletion(analyst, output, c.deleted, c.deleted, nullptr, nullptr);
        } catch (const EReadFailure& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.fails ? ReadFailureMessage() : "") << label;
        EXPECT_EQ(std::filesystem::exists(output), !c.fails) << label;
    }
}

// An editor saving the source while it is open here: by renaming a new file
// over it, by rewriting it in place at the same length, or by cutting it
// short. Found before the run writes or while it writes, the change ends the
// run with the message to reopen the file and leaves no output, never a file
// made of the old version, the new one or both.
TEST(RunDeletion, RefusesASourceChangedSinceItWasLoaded) {
    namespace fs = std::filesystem;
    enum class Change { Renamed, RewrittenSameLength, Truncated };
    const std::string original = FivePages().Build();
    const auto change = [&](const std::string& path, Change kind) {
        if (kind == Change::Renamed) {
            // The very same bytes under a new inode: still another file.
            std::ofstream(path + ".new", std::ios::binary) << original;
            fs::rename(path + ".new", path);
        } else if (kind == Change::RewrittenSameLength) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(original.find("Page 3")));
            file << "Gone 3";
        } else {
            fs::resize_file(path, original.size() / 2);
        }
    };
    const struct {
        Change kind;
        bool whileWriting;
        const char* label;
    } cases[] = {
        {Change::Renamed, false, "renamed before"},
        {Change::RewrittenSameLength, false, "rewritten before"},
        {Change::Truncated, false, "truncated before"},
        {Change::Renamed, true, "renamed while writing"},
        {Change::RewrittenSameLength, true, "rewritten while writing"},
        {Change::Truncated, true, "truncated while writing"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = TempPath("changed-" + std::to_string(run) + ".pdf");
        const std::string output = TempPath("changed-" + std::to_string(run++) + "-out.pdf");
        FivePages().WriteTo(source);
        // Written long ago, as sources are: a rewrite a moment after the
        // load must not share its modification time.
        fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(1));
        TPDFAnalyst analyst;
        analyst.LoadFromFile(source);
        ASSERT_TRUE(SourceUnchanged(analyst));
        if (!c.whileWriting) change(source, c.kind);
        bool changed = false;
        const TPDFProgressProc progress = [&](std::int32_t, std::int32_t, std::int32_t, bool) {
            if (c.whileWriting && !changed) change(source, c.kind);
            changed = true;
        };
        std::string message;
        try {
            RunDeletion(analyst, output, 2, 2, nullptr, progress);
        } catch (const ESourceChanged& error) {
            message = error.what();
        }
        EXPECT_EQ(message, kSourceChangedMessage);
        EXPECT_FALSE(SourceUnchanged(analyst));
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(TemporaryFiles(fs::path(output).parent_path().string()).empty());
    }
}

}  // namespace
