// The conventions of pdf-excisor-cli's command line: help and version on
// standard output, wrong usage on standard error with exit 2.

#include <gtest/gtest.h>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

// Splits text at each '\n' into lines without the newline. Text after the last newline becomes a
// final line, but a trailing newline adds no empty one: "a\nb\n" gives {"a", "b"}, while "a\n\nb"
// gives {"a", "", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Only text left after the last newline is added here. An empty text yields no lines.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// First lines of the usage printed on standard error. A wrong command line with no command, or
// with an unknown one, shows the info usage too.
const std::string kInfoUsage = "usage: pdf-excisor-cli info FILE [--json] [--password-file PWFILE]";
const std::string kDeleteUsage =
    "usage: pdf-excisor-cli delete FILE RANGE (-o OUT | --replace-input) [--force] "
    "[--page-bookmarks] [--pages-only] [--password-file PWFILE] [--decrypt] [--quiet]";

// Every form of help must exit 0 and leave standard error empty. Standard output must hold the
// usage as a whole line and every listed mention.
TEST(CommandLine, HelpAnswersOnStandardOutput) {
    struct Case {
        const char* args;
        const char* usage;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"--help", "Usage: pdf-excisor-cli [OPTIONS] [COMMAND]", {"info", "delete", "--version"}},
        {"-h", "Usage: pdf-excisor-cli [OPTIONS] [COMMAND]", {"info", "delete"}},
        {"info --help",
         "Usage: pdf-excisor-cli info [OPTIONS] FILE",
         {"FILE", "--password-file PWFILE"}},
        {"delete --help",
         "Usage: pdf-excisor-cli delete [OPTIONS] FILE RANGE",
         {"-o OUT", "--force", "--page-bookmarks", "--pages-only", "--password-file PWFILE",
          "--decrypt", "--quiet"}},
        // Help wins over whatever else is wrong on the line.
        {"delete x.pdf --help --fast", "Usage: pdf-excisor-cli delete [OPTIONS] FILE RANGE", {}},
    };
    for (const Case& c : cases) {
        const TCliRun result = RunCli(c.args);
        EXPECT_EQ(result.code, 0) << c.args;
        EXPECT_EQ(result.err, "") << c.args;
        // The appended "\n" makes the usage match only as a full line. A shorter usage that is a
        // prefix of another line does not count.
        EXPECT_NE(result.out.find(std::string(c.usage) + "\n"), std::string::npos) << c.args << "\n"
                                                                                   << result.out;
        for (const std::string& mention : c.mentions)
            EXPECT_NE(result.out.find(mention), std::string::npos) << c.args << ": " << mention;
    }
}

TEST(CommandLine, VersionComesFromTheBuild) {
    const TCliRun result = RunCli("--version");
    EXPECT_EQ(result.code, 0);
    // PDFEX_VERSION comes from the build. The whole output must be exactly that one line.
    EXPECT_EQ(result.out, std::string("pdf-excisor-cli ") + PDFEX_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(CommandLine, WrongUsageGivesTheUsageTheReasonAndAHint) {
    // The file does not exist, yet each delete case expects exit 2 with a usage reason. So the
    // command line is judged before the file is opened.
    const std::string file = TempPath("absent.pdf");
    struct Case {
        std::string args;
        std::string usage;  // first line of the usage
        std::string reason;
    };
    // The prefix names the program or the subcommand whose arguments were wrong. The hint line is
    // built from the same prefix.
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
        {"delete " + file + " 2 -o x.pdf --replace-input", kDeleteUsage,
         del + "-o excludes --replace-input"},
        {"delete - 2 --replace-input", kDeleteUsage,
         del + "--replace-input needs a FILE, not standard input"},
        // A password is never an argument, and standard input holds one thing.
        {"info x.pdf --password secret", kInfoUsage,
         info + "The following arguments were not expected: --password secret"},
        {"info - --password-file -", kInfoUsage,
         info + "--password-file - and FILE - cannot both read standard input"},
        {"delete - 2 -o x.pdf --password-file -", kDeleteUsage,
         del + "--password-file - and FILE - cannot both read standard input"},
        {"info x.pdf --password-file", kInfoUsage,
         info + "--password-file: 1 required PWFILE missing"},
    };
    // Each case must exit 2 with nothing on standard output. Standard error needs at least three
    // lines: the usage first, the reason next to last, the hint last. Lines in between are not
    // checked.
    for (const Case& c : cases) {
        const TCliRun result = RunCli(c.args);
        EXPECT_EQ(result.code, 2) << c.args;
        EXPECT_EQ(result.out, "") << c.args;
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_GE(lines.size(), 3u) << c.args << "\n" << result.err;
        EXPECT_EQ(lines.front(), c.usage) << c.args;
        EXPECT_EQ(lines[lines.size() - 2], c.reason) << c.args;
        // The command is the reason up to its first ':'. For example, "pdf-excisor-cli delete: -o
        // is required" gives the hint "Try 'pdf-excisor-cli delete --help' for more information.".
        const std::string command = c.reason.substr(0, c.reason.find(':'));
        EXPECT_EQ(lines.back(), "Try '" + command + " --help' for more information.") << c.args;
    }
}

// Refusals exit 1 and are worded by the locale. Japanese is chosen from LANG or LC_MESSAGES
// whatever their encoding. English is used for C, an empty LANG, or an English LC_ALL.
TEST(CommandLine, MessagesFollowTheLocale) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 612 792]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>");
    // The catalog has exactly two pages, so the range 1-2 names every page and the delete is
    // refused.
    const std::string source = pdf.WriteTo(TempPath("locale.pdf"));
    const std::string folder = TempPath("locale-folder");
    // The folder makes -o name something that is not a regular file. That draws the two-line
    // refusal.
    RunCommand("mkdir -p " + folder);
    struct Case {
        std::string environment;
        std::string args;
        std::string err;
    };
    const std::string everyPage = "delete " + source + " 1-2 -o " + TempPath("locale-out.pdf");
    const std::string toFolder = "delete " + source + " 1 -o " + folder;
    const Case cases[] = {
        {"LANG=ja_JP.UTF-8", everyPage, "すべてのページを削除することはできません。\n"},
        {"LC_MESSAGES=ja_JP.eucJP LANG=C", everyPage,
         "すべてのページを削除することはできません。\n"},
        {"LANG=C.UTF-8", everyPage, "Not all pages can be deleted.\n"},
        // LC_ALL comes before the others.
        {"LC_ALL=en_GB.UTF-8 LC_MESSAGES=ja_JP.UTF-8", everyPage,
         "Not all pages can be deleted.\n"},
        {"LANG=", everyPage, "Not all pages can be deleted.\n"},
        // A refusal with its cause on the second line.
        {"LANG=ja_JP.UTF-8", toFolder,
         "このファイルは使用中です。別名で保存してください。\n"
         "指定されたファイルは通常のファイルではありません。\n"},
        {"LANG=en_US.UTF-8", toFolder,
         "This file is in use. Save it under another name.\nThe file is not a regular file.\n"},
    };
    for (const Case& c : cases) {
        const std::string errPath = TempPath("locale-stderr.txt");
        // env -u removes the three locale variables inherited from the test runner. Only the
        // case's own settings then decide the language, so an empty "LANG=" really leaves the
        // locale unset.
        const int code = RunCommand("env -u LC_ALL -u LC_MESSAGES -u LANG " + c.environment + " " +
                                    CliPath() + " " + c.args + " 2>" + errPath);
        // A refusal after parsing exits 1, unlike the exit 2 of wrong usage. The expected text
        // goes through CliSaid before the comparison.
        EXPECT_EQ(code, 1) << c.environment;
        EXPECT_EQ(ReadFileBytes(errPath), CliSaid(c.err)) << c.environment << " " << c.args;
    }
}

}  // namespace
