// Every file of the shared corpus through the command line: accepted with
// the page count qpdf gives, or refused with one of the system's messages;
// an accepted file is written without a few page ranges into outputs that
// qpdf checks clean and whose kept pages have their source pages' text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CorpusSupport.h"
#include "PdfFixture.h"
#include "text/Messages.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGuardSeconds = 120;

// Every PDF file of the classic, modern and damaged folders, as "folder/name".
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    const std::string dir = CorpusDir();
    std::error_code error;
    for (const char* folder : {"pdf", "pdf-modern", "pdf-damaged"}) {
        const std::string path = dir + "/" + folder;
        if (dir.empty() || !fs::is_directory(path, error)) continue;
        for (const auto& entry : fs::directory_iterator(path, error))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf")
                names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return name;
}

class CorpusFile : public ::testing::TestWithParam<std::string> {
  protected:
    // A private copy, so that nothing is ever written beside the shared files.
    void SetUp() override {
        Source = TempPath("corpus-" + fs::path(GetParam()).filename().string());
        fs::copy_file(CorpusDir() + "/" + GetParam(), Source, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { std::remove(Source.c_str()); }

    std::string Source;
};

TEST_P(CorpusFile, IsAcceptedWithQpdfsPageCountOrRefused) {
    const TCliResult info = RunCli("info " + Quote(Source), kGuardSeconds);
    if (info.Status == 0) {
        EXPECT_EQ(InfoPageCount(info), QpdfPageCount(Source)) << info.Out;
        EXPECT_EQ(info.Err, "");
    } else {
        ASSERT_EQ(info.Status, 1) << info.Err;
        EXPECT_TRUE(IsSystemRefusal(info.Err));
        // Only what no reader opens, or what is encrypted, is refused.
        // A file without the "%PDF-" header is refused whatever else it holds.
        const bool encrypted = info.Out.find("encrypted: yes") != std::string::npos ||
                               info.Err.find(msg::PasswordNeeded.Japanese) != std::string::npos;
        const bool noHeader = info.Err.find("PDFファイルではありません") != std::string::npos;
        EXPECT_TRUE(encrypted || noHeader || QpdfPageCount(Source) < 0) << info.Err;
    }
}

// True when every error line of a qpdf check is about a content stream.
bool OnlyContentStreamErrors(const std::string& report) {
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        if (line.rfind("ERROR", 0) == 0 && line.find("content stream") == std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

TEST_P(CorpusFile, DeletedRangesPassQpdfAndKeepTheirText) {
    const TCliResult info = RunCli("info " + Quote(Source), kGuardSeconds);
    const int pages = InfoPageCount(info);
    const std::string output = TempPath("corpus-output.pdf");
    std::remove(output.c_str());
    if (info.Status != 0 || pages < 2) {
        // A refused file, and a one-page file that cannot lose every page,
        // are refused by delete as well, without an output.
        const TCliResult run = RunCli(
            "delete " + Quote(Source) + " 1 -o " + Quote(output) + " --quiet", kGuardSeconds);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(IsSystemRefusal(run.Err));
        EXPECT_FALSE(fs::exists(output));
        return;
    }

    const std::vector<std::string> sourceTexts = PageTexts(Source);
    ASSERT_EQ(static_cast<int>(sourceTexts.size()), pages);
    std::string sourceReport;
    const bool sourceClean = QpdfCheck(Source, &sourceReport) == 0;
    // The first page, the last page, and everything but the two ends (given
    // in reverse order, as the command allows).
    std::vector<std::pair<int, int>> ranges = {{1, 1}, {pages, pages}};
    if (pages >= 3) ranges.emplace_back(pages - 1, 2);
    for (const auto& [a, b] : ranges) {
        const std::string range = std::to_string(a) + "-" + std::to_string(b);
        SCOPED_TRACE("range " + range);
        const TCliResult run = RunCli(
            "delete " + Quote(Source) + " " + range + " -o " + Quote(output) + " --quiet --force",
            kGuardSeconds);
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::string report;
        const int status = QpdfCheck(output, &report);
        if (sourceClean) {
            EXPECT_EQ(status, 0) << report;
        } else {
            // Damaged content the kept pages carry (a content stream that
            // does not inflate) stays damaged; the structure must be sound.
            EXPECT_TRUE(OnlyContentStreamErrors(report)) << report;
        }

        const int first = std::min(a, b);
        const int last = std::max(a, b);
        std::vector<int> kept;
        for (int page = 1; page <= pages; ++page)
            if (page < first || page > last) kept.push_back(page);
        const std::vector<std::string> texts = PageTexts(output);
        ASSERT_EQ(texts.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::string& expected = sourceTexts[static_cast<std::size_t>(kept[i] - 1)];
            EXPECT_EQ(texts[i], expected) << "source page " << kept[i];
        }
    }
    std::remove(output.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shared, CorpusFile, ::testing::ValuesIn(CorpusFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

}  // namespace
