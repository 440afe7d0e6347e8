// Real files from the shared corpus, checked with tools nobody here wrote:
// every output passes qpdf --check, every kept page has the text of its
// source page, and pages that inherit their box, rotation or resources look
// the same.

#include <gtest/gtest.h>

#include <vector>

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"

namespace {

struct TCorpusFile {
    const char* name;
    bool compareRenders;  // the look depends on inherited attributes
};

const TCorpusFile kFiles[] = {
    {"55p-inherited-mediabox-resources.pdf", true},
    {"epson-scan-indirect-rotate.pdf", true},
    {"ghostscript-2p-inherited-rotate.pdf", true},
    {"pdfwriter5-98p-deep-tree-5-xref.pdf", false},
    {"qpdf-3xref-deleted-and-reused-objects.pdf", false},
    {"qpdf-inherited-mediabox-resources-rotate.pdf", true},
    {"quartz-14p-pagetree-incremental-annot.pdf", false},
    {"reportlab-4p-crlf.pdf", false},
};

// The text of every page, split at pdftotext's form feeds.
std::vector<std::string> PageTexts(const std::string& path) {
    std::string text;
    RunCommand("pdftotext -q '" + path + "' - 2>/dev/null", &text);
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

std::string Render(const std::string& path, int page) {
    std::string image;
    const std::string n = std::to_string(page);
    RunCommand("pdftoppm -r 12 -f " + n + " -l " + n + " -singlefile '" + path + "' 2>/dev/null",
               &image);
    return image;
}

std::string CopyIntoTemp(const std::string& name) {
    const std::string copy = TempPath("corpus-" + name);
    RunCommand("cp '" + CorpusDir() + "/pdf/" + name + "' '" + copy + "'");
    return copy;
}

TEST(Corpus, KeptPagesMatchTheirSources) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    for (const TCorpusFile& file : kFiles) {
        const std::string source = CopyIntoTemp(file.name);
        const std::string sourceBytes = ReadFileBytes(source);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(source);
        const int pages = analyst.PageCount();
        const std::vector<std::string> sourceTexts = PageTexts(source);
        ASSERT_EQ(static_cast<int>(sourceTexts.size()), pages) << file.name;
        const std::pair<int, int> ranges[] = {{1, 1}, {pages, pages}, {2, std::max(2, pages - 1)}};
        for (const auto& [first, last] : ranges) {
            const std::string label =
                std::string(file.name) + " " + std::to_string(first) + "-" + std::to_string(last);
            const std::string output = TempPath("corpus-out.pdf");
            RunDeletion(analyst, output, first, last, nullptr, nullptr);
            std::string report;
            EXPECT_EQ(QpdfCheck(output, &report), 0) << label << "\n" << report;

            std::vector<int> kept;
            for (int page = 1; page <= pages; ++page)
                if (page < first || page > last) kept.push_back(page);
            const std::vector<std::string> texts = PageTexts(output);
            ASSERT_EQ(texts.size(), kept.size()) << label;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                EXPECT_EQ(texts[i], sourceTexts[static_cast<std::size_t>(kept[i] - 1)])
                    << label << " page " << kept[i];
                if (file.compareRenders && i < 6) {
                    EXPECT_EQ(Render(output, static_cast<int>(i) + 1), Render(source, kept[i]))
                        << label << " page " << kept[i];
                }
            }
        }
        EXPECT_EQ(ReadFileBytes(source), sourceBytes) << file.name;
    }
}

}  // namespace
