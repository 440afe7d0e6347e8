// Real files from the shared corpus, checked with tools nobody here wrote:
// every output passes qpdf --check, every kept page has the text of its
// source page, and pages that inherit their box, rotation or resources look
// the same.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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

// Every corpus file qpdf can read, rewritten by qpdf as a PDF 1.4 file with
// a classic table holding its pages twice (one-page files become two-page
// files; boxes and resources shared by both copies become indirect objects),
// without its first page.
TEST(Corpus, RewrittenByQpdf) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    std::string names;
    RunCommand("ls '" + CorpusDir() + "/pdf' | grep '\\.pdf$'", &names);
    std::size_t start = 0;
    for (std::size_t end; (end = names.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string name = names.substr(start, end - start);
        const std::string original = CorpusDir() + "/pdf/" + name;
        const std::string source = TempPath("twice-" + name);
        RunCommand("qpdf --empty --pages '" + original + "' 1-z '" + original +
                   "' 1-z -- --force-version=1.4 --object-streams=disable '" + source +
                   "' >/dev/null 2>&1");
        if (ReadFileBytes(source).empty()) continue;  // qpdf cannot read it either
        TPDFAnalyst analyst;
        try {
            analyst.LoadFromFile(source);
        } catch (const std::exception& error) {
            ADD_FAILURE() << name << ": " << error.what();
            continue;
        }
        if (analyst.Encrypted()) continue;
        const std::string output = TempPath("twice-out.pdf");
        RunDeletion(analyst, output, 1, 1, nullptr, nullptr);
        // Damage inside the source's content streams stays in the copy.
        std::string report;
        if (QpdfCheck(source) == 0) {
            EXPECT_EQ(QpdfCheck(output, &report), 0) << name << "\n" << report;
        }
        const std::vector<std::string> sourceTexts = PageTexts(source);
        const std::vector<std::string> texts = PageTexts(output);
        ASSERT_EQ(texts.size() + 1, sourceTexts.size()) << name;
        // A page's annotations are not carried over, nor the text they show.
        if (name == "update-written-as-xref-stream-1.4-header.pdf") continue;
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], sourceTexts[i + 1]) << name << " page " << i + 2;
    }
}

// The files whose pages carry annotations, outlines, forms or crop boxes,
// made at least three pages long, without their second page: each
// kept page keeps its annotations, link targets, fields, labels and boxes
// (carried.py, pdfinfo -box) and renders as its source page, annotations
// shown.
TEST(Corpus, KeptPagesCarryWhatTheirSourcesShow) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    std::string listing;
    RunCommand("awk -F'\\t' 'NR > 1 && $10 != \"-\" { print \"pdf-modern/\" $1 }' '" + CorpusDir() +
                   "/pdf-modern/MANIFEST.tsv'",
               &listing);
    listing += "pdf/quartz-14p-pagetree-incremental-annot.pdf\n";
    std::size_t start = 0;
    int checked = 0;
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string name = listing.substr(start, end - start);
        const std::string original = CorpusDir() + "/" + name;
        const std::string source = TempPath("carry-source.pdf");
        std::string pages;
        RunCommand("qpdf --show-npages '" + original + "' 2>/dev/null", &pages);
        const int count = std::stoi("0" + pages);
        const std::string range = count == 1 ? "1,1,1" : count == 2 ? "1-z,1" : "1-z";
        RunCommand("qpdf --warning-exit-0 '" + original + "' --pages '" + original + "' " + range +
                   " -- '" + source + "' 2>/dev/null");
        TPDFAnalyst analyst;
        try {
            analyst.LoadFromFile(source);
        } catch (const std::exception&) {
            continue;  // refused: the reader's own tests cover that
        }
        const std::string output = TempPath("carry-out.pdf");
        RunDeletion(analyst, output, 2, 2, nullptr, nullptr);
        ++checked;
        std::string report;
        if (QpdfCheck(source) == 0) {
            EXPECT_EQ(QpdfCheck(output, &report), 0) << name << report;
        }
        EXPECT_EQ(RunCommand("python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/carried.py' '" +
                                 source + "' '" + output + "' 2 2",
                             &report),
                  0)
            << name << "\n"
            << report;
        for (const auto& [kept, from] : {std::pair{1, 1}, {2, 3}}) {
            const std::string k = std::to_string(kept), f = std::to_string(from);
            std::string boxes, sourceBoxes;
            RunCommand("pdfinfo -box -f " + k + " -l " + k + " '" + output +
                           "' | grep Box | sed 's/^Page *[0-9]* *//'",
                       &boxes);
            RunCommand("pdfinfo -box -f " + f + " -l " + f + " '" + source +
                           "' | grep Box | sed 's/^Page *[0-9]* *//'",
                       &sourceBoxes);
            EXPECT_EQ(boxes, sourceBoxes) << name << " page " << from;
            std::string image, sourceImage;
            RunCommand("pdftoppm -cropbox -r 30 -f " + k + " -l " + k + " -singlefile '" + output +
                           "' 2>/dev/null",
                       &image);
            RunCommand("pdftoppm -cropbox -r 30 -f " + f + " -l " + f + " -singlefile '" + source +
                           "' 2>/dev/null",
                       &sourceImage);
            EXPECT_FALSE(image.empty()) << name << " page " << from;
            EXPECT_TRUE(image == sourceImage) << name << " page " << from;
        }
    }
    EXPECT_GT(checked, 0);
}

// Real files whose pages share their resources, without their middle
// pages: the output holds no more fonts, images, forms, patterns, shadings
// or graphics states than qpdf writes for the same pages (it leaves out what
// no kept page uses), and fewer than the source.
TEST(Corpus, SharedResourcesHoldOnlyWhatKeptPagesUse) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    const std::string script =
        "python3 '" + std::string(PDFEX_TEST_SOURCE_DIR) + "/resources.py' '";
    for (const char* name :
         {"55p-inherited-mediabox-resources.pdf", "epson-scan-indirect-rotate.pdf",
          "pdfwriter5-98p-deep-tree-5-xref.pdf", "qpdf-inherited-mediabox-resources-rotate.pdf",
          "quartz-14p-pagetree-incremental-annot.pdf"}) {
        const std::string source = CopyIntoTemp(name);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(source);
        const int pages = analyst.PageCount();
        const std::string output = TempPath("shared-out.pdf");
        const std::string reference = TempPath("shared-qpdf.pdf");
        RunDeletion(analyst, output, 2, pages - 1, nullptr, nullptr);
        RunCommand("qpdf --empty --pages '" + source + "' 1," + std::to_string(pages) + " -- '" +
                   reference + "' 2>/dev/null");
        std::string ours, theirs, original;
        RunCommand(script + output + "'", &ours);
        RunCommand(script + reference + "'", &theirs);
        RunCommand(script + source + "'", &original);
        std::istringstream a(ours), b(theirs), c(original);
        std::string kind;
        int count = 0, qpdfCount = 0, sourceCount = 0, total = 0, sourceTotal = 0;
        while (a >> kind >> count && b >> kind >> qpdfCount && c >> kind >> sourceCount) {
            EXPECT_LE(count, qpdfCount) << name << " " << kind;
            total += count;
            sourceTotal += sourceCount;
        }
        EXPECT_LT(total, sourceTotal) << name;
        EXPECT_EQ(Render(output, 1), Render(source, 1)) << name;
        EXPECT_EQ(Render(output, 2), Render(source, pages)) << name;
    }
}

// The deep tree's last node names only itself as its kid: it is read as the
// one page, and written as a page it must not keep the tree's keys. An
// update adds a second page, so that something can be deleted.
TEST(Corpus, NodeWhoseKidsLoopIsWrittenAsAPlainPage) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    std::string bytes = ReadFileBytes(CorpusDir() + "/pdf/qpdf-108-level-page-tree.pdf");
    ASSERT_FALSE(bytes.empty());
    const auto startxref = bytes.rfind("startxref");
    ASSERT_NE(startxref, std::string::npos);
    const long previous = std::stol(bytes.substr(startxref + 9));
    if (bytes.back() != '\n') bytes += '\n';
    const std::string content = "BT /F1 12 Tf 20 700 Td (Added) Tj ET";
    const std::vector<std::pair<int, std::string>> objects = {
        {3, "<< /Type /Pages /Kids [4 0 R 111 0 R] /Count 2 >>"},
        {111,
         "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 112 0 R"
         " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> "
         ">>"},
        {112, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "\nendstream"}};
    std::string table = "xref\n";
    for (const auto& [n, body] : objects) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", bytes.size());
        table += std::to_string(n) + " 1\n" + entry;
        bytes += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = bytes.size();
    bytes += table + "trailer\n<< /Size 113 /Root 1 0 R /Prev " + std::to_string(previous) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const std::string source = TempPath("deep-tree-two-pages.pdf");
    { std::ofstream(source, std::ios::binary) << bytes; }
    const std::string output = TempPath("deep-tree-two-pages-out.pdf");
    DeletePages(source, output, 2, 2);
    std::string report;
    EXPECT_EQ(QpdfCheck(output, &report), 0) << report;
    std::string pages;
    RunCommand("qpdf --show-npages '" + output + "'", &pages);
    EXPECT_EQ(pages, "1\n");
}

}  // namespace
