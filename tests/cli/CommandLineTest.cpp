// The conventions of pdf-excisor-cli's command line: help and version on
// standard output, wrong usage on standard error with exit 2.

#include <gtest/gtest.h>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

const std::string kInfoUsage = "usage: pdf-excisor-cli info FILE";
const std::string kDeleteUsage =
    "usage: pdf-excisor-cli delete FILE RANGE -o OUT [--force] [--page-bookmarks] [--pages-only] "
    "[--quiet]";

TEST(CommandLine, HelpAnswersOnStandardOutput) {
    struct Case {
        const char* args;
        const char* usage;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"--help", "Usage: pdf-excisor-cli [OPTIONS] [COMMAND]", {"info", "delete", "--version"}},
        {"-h", "Usage: pdf-excisor-cli [OPTIONS] [COMMAND]", {"info", "delete"}},
        {"info --help", "Usage: pdf-excisor-cli info [OPTIONS] FILE", {"FILE"}},
        {"delete --help",
         "Usage: pdf-excisor-cli delete [OPTIONS] FILE RANGE",
         {"-o OUT", "--force", "--page-bookmarks", "--pages-only", "--quiet"}},
        // Help wins over whatever else is wrong on the line.
        {"delete x.pdf --help --fast", "Usage: pdf-excisor-cli delete [OPTIONS] FILE RANGE", {}},
    };
    for (const Case& c : cases) {
        const TCliRun result = RunCli(c.args);
        EXPECT_EQ(result.code, 0) << c.args;
        EXPECT_EQ(result.err, "") << c.args;
        EXPECT_NE(result.out.find(std::string(c.usage) + "\n"), std::string::npos) << c.args << "\n"
                                                                                   << result.out;
        for (const std::string& mention : c.mentions)
            EXPECT_NE(result.out.find(mention), std::string::npos) << c.args << ": " << mention;
    }
}

TEST(CommandLine, VersionComesFromTheBuild) {
    const TCliRun result = RunCli("--version");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, std::string("pdf-excisor-cli ") + PDFEX_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(CommandLine, WrongUsageGivesTheUsageTheReasonAndAHint) {
    const std::string file = TempPath("absent.pdf");
    struct Case {
        std::string args;
        std::string usage;  // first line of the usage
        std::string reason;
    };
    const std::string program = "pdf-excisor-cli: ";
    const std::string info = "pdf-excisor-cli info: ";
    const std::string del = "pdf-excisor-cli delete: ";
    const Case cases[] = {
        {"", kInfoUsage, program + "A command is required: info or delete"},
        {"frobnicate x", kInfoUsage,
         program + "The following arguments were not expected: frobnicate x"},
        {"--fast", kInfoUsage, program + "The following argument was not expected: --fast"},
        {"info", kInfoUsage, info + "FILE is required"},
        {"info a b", kInfoUsage, info + "The following argument was not expected: b"},
        {"info a delete b 2 -o c", kInfoUsage,
         info + "The following arguments were not expected: delete b 2 -o c"},
        {"delete", kDeleteUsage, del + "FILE is required"},
        {"delete " + file + " 2", kDeleteUsage, del + "-o is required"},
        {"delete " + file + " 2 -o", kDeleteUsage, del + "-o: 1 required OUT missing"},
        {"delete " + file + " 2 -o ''", kDeleteUsage, del + "-o: OUT must not be empty"},
        {"delete " + file + " 2 3 -o x.pdf", kDeleteUsage,
         del + "The following argument was not expected: 3"},
        {"delete " + file + " 2 -o x.pdf --fast", kDeleteUsage,
         del + "The following argument was not expected: --fast"},
    };
    for (const Case& c : cases) {
        const TCliRun result = RunCli(c.args);
        EXPECT_EQ(result.code, 2) << c.args;
        EXPECT_EQ(result.out, "") << c.args;
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_GE(lines.size(), 3u) << c.args << "\n" << result.err;
        EXPECT_EQ(lines.front(), c.usage) << c.args;
        EXPECT_EQ(lines[lines.size() - 2], c.reason) << c.args;
        const std::string command = c.reason.substr(0, c.reason.find(':'));
        EXPECT_EQ(lines.back(), "Try '" + command + " --help' for more information.") << c.args;
    }
}

}  // namespace
