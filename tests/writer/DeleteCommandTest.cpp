// pdf-excisor-cli delete: arguments, the dialog's range messages, the
// refusals, the exit codes, Ctrl-C and the files left on disk.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "WriterTestSupport.h"

namespace {

// Single quotes make the shell pass the path as one word, spaces included.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// The mkdir result is ignored, so a folder left by an earlier run is reused as it is.
std::string MakeFolder(const std::string& name) {
    const std::string folder = TempPath(name);
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

// rfind with position 0 is a prefix test. Any entry whose name begins with .pdf-excisor- counts as
// a leftover work file.
bool HasTemporaryFile(const std::string& folder) {
    bool found = false;
    DIR* dir = ::opendir(folder.c_str());
    for (dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir))
        found = found || std::string(entry->d_name).rfind(".pdf-excisor-", 0) == 0;
    ::closedir(dir);
    return found;
}

// The CLI's output must match, byte for byte, what the library's DeletePages writes for the same
// pages. "3-2" shows that a reversed range reads as 2-3. --force is needed because the output from
// the first case still exists for the later ones.
TEST(DeleteCommand, WritesWhatTheWindowWrites) {
    const std::string source = FivePages().WriteTo(TempPath("cli-five.pdf"));
    struct Case {
        const char* range;
        int first, last;
    };
    for (const Case& c : {Case{"2-3", 2, 3}, Case{"3-2", 2, 3}, Case{"4", 4, 4}}) {
        const std::string output = TempPath("cli-five-out.pdf");
        std::string err;
        EXPECT_EQ(RunCli("delete " + source + " " + c.range + " -o " + output + " --force", &err),
                  0)
            << err;
        EXPECT_EQ(err, "") << c.range;
        EXPECT_EQ(ReadFileBytes(output),
                  DeletePages(source, TempPath("cli-five-lib.pdf"), c.first, c.last))
            << c.range;
    }
}

// The non-numeric ranges exit with 2, like wrong usage. Ranges that parse but fall outside 1..5,
// or cover every page, exit with 1. The output path equal to the input is refused even with
// --force. An existing output without --force is refused with its path printed before the message.
// The encrypted file comes from an /Encrypt entry in the trailer, and the damaged one from header
// version 3.0.
TEST(DeleteCommand, RefusesWithTheWindowsMessages) {
    const std::string source = FivePages().WriteTo(TempPath("cli-refuse.pdf"));
    const std::string sourceBytes = ReadFileBytes(source);
    const std::string existing = TempPath("cli-existing.pdf");
    FivePages().WriteTo(existing);
    const std::string existingBytes = ReadFileBytes(existing);
    const std::string fresh = TempPath("cli-fresh.pdf");
    const std::string encrypted =
        FivePages().Trailer("/Size 14 /Root 1 0 R /Encrypt 3 0 R").WriteTo(TempPath("cli-enc.pdf"));
    const std::string damaged = FivePages().Version("3.0").WriteTo(TempPath("cli-damaged.pdf"));
    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        // Not a number: wrong usage, whatever the file.
        {source + " x -o " + fresh, 2, "整数値ではない値が含まれています。\n"},
        {source + " 2-x -o " + fresh, 2, "整数値ではない値が含まれています。\n"},
        {source + " -5 -o " + fresh, 1, "ページ番号が小さすぎます。\n"},
        {source + " 0-2 -o " + fresh, 1, "ページ番号が小さすぎます。\n"},
        {source + " 2-6 -o " + fresh, 1, "ページ番号が大きすぎます。\n"},
        {source + " 5-1 -o " + fresh, 1, "すべてのページを削除することはできません。\n"},
        {source + " 2 -o " + source + " --force", 1,
         "このファイルは使用中です。別名で保存してください。\n出力先が入力ファイルそのものです。"
         "\n"},
        {source + " 2 -o " + source, 1,
         "このファイルは使用中です。別名で保存してください。\n出力先が入力ファイルそのものです。"
         "\n"},
        {source + " 2 -o " + existing, 1,
         existing +
             "\nこのファイルは既に存在します。上書きするには --force を指定してください。\n"},
        {encrypted + " 2 -o " + fresh, 1, "※このファイルは暗号化されているので対応できません。\n"},
        {damaged + " 2 -o " + fresh, 1,
         "※このファイルは破損しているか未対応の形式です。\nこのファイルは未対応の形式です。\n"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunCli("delete " + c.args, &err), c.code) << c.args;
        EXPECT_EQ(err, CliSaid(c.err)) << c.args;
    }
    // Checked once after every refusal has run, so no case may touch the source, the existing file
    // or the fresh path.
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
    EXPECT_EQ(ReadFileBytes(existing), existingBytes);
    struct stat st {};
    // stat failing shows the fresh path was never created.
    EXPECT_NE(::stat(fresh.c_str(), &st), 0);
}

// The cases are: no arguments, no -o, -o without a path, an extra range, an unknown option, and -o
// given twice. Each must exit with 2 and print the usage line first (rfind at 0 is a prefix test).
TEST(DeleteCommand, WrongUsageExitsWithTwo) {
    const std::string source = FivePages().WriteTo(TempPath("cli-usage.pdf"));
    const std::string out = TempPath("cli-usage-out.pdf");
    for (const std::string& args :
         {std::string(""), source + " 2", source + " 2 -o", source + " 2 3 -o " + out,
          source + " 2 -o " + out + " --fast", source + " 2 -o " + out + " -o " + out}) {
        std::string err;
        EXPECT_EQ(RunCli("delete " + args, &err), 2) << args;
        EXPECT_EQ(
            err.rfind("usage: pdf-excisor-cli delete FILE RANGE (-o OUT | --replace-input)", 0), 0u)
            << err;
    }
}

// The output has to contain an /Outlines key and still pass qpdf's check.
TEST(DeleteCommand, PageBookmarksOption) {
    const std::string source = FivePages().WriteTo(TempPath("cli-marks.pdf"));
    const std::string out = TempPath("cli-marks-out.pdf");
    EXPECT_EQ(RunCli("delete " + source + " 1 -o " + out + " --page-bookmarks --quiet"), 0);
    EXPECT_NE(ReadFileBytes(out).find("/Outlines "), std::string::npos);
    EXPECT_EQ(QpdfCheck(out), 0);
}

// The option has to reach the writer: the CLI's bytes must equal the library's output with
// PagesOnly set.
TEST(DeleteCommand, PagesOnlyOptionReachesTheWriter) {
    const std::string source = FivePages().WriteTo(TempPath("cli-bare.pdf"));
    const std::string out = TempPath("cli-bare-out.pdf");
    std::string err;
    EXPECT_EQ(RunCli("delete " + source + " 2-3 -o " + out + " --pages-only", &err), 0) << err;
    TDeletionOptions options;
    options.PagesOnly = true;
    EXPECT_EQ(ReadFileBytes(out), DeletePages(source, TempPath("cli-bare-lib.pdf"), 2, 3, options));
}

// Object 9 holds 6000 bytes of data, so the output cannot fit under the limit. Ignoring SIGXFSZ
// makes the oversized write fail with an error instead of killing the process. exec passes on the
// CLI's own exit code, and 2>&1 gathers its messages. The earlier out.pdf must survive whole, with
// no work file left.
TEST(DeleteCommand, FailedWriteKeepsTheEarlierFile) {
    // Writes beyond 4 KB fail (file size limit, its signal ignored).
    const std::string folder = MakeFolder("cli-full");
    PdfFixture pdf = FivePages();
    pdf.Object(9, "<</Length 6000>>\nstream\n" + std::string(6000, 'x') + "\nendstream");
    const std::string source = pdf.WriteTo(folder + "/source.pdf");
    const std::string out = folder + "/out.pdf";
    FivePages().WriteTo(out);
    const std::string earlier = ReadFileBytes(out);
    std::string output;
    const int limited =
        RunCommand("bash -c \"trap '' XFSZ; ulimit -f 4; exec " + CliPath() + " delete " +
                       Quote(source) + " 2 -o " + Quote(out) + " --force\" 2>&1",
                   &output);
    EXPECT_EQ(limited, 1) << output;
    EXPECT_EQ(output, CliSaid("ストリーム書き込みエラー。ファイル サイズの上限を超えています。\n"));
    EXPECT_EQ(ReadFileBytes(out), earlier);
    EXPECT_FALSE(HasTemporaryFile(folder));
}

// For each signal, the child sends stderr to /dev/null and execs the CLI; _exit(127) runs only if
// exec fails. LongSource makes the run long enough to be interrupted. The parent polls
// IsWritingInto for up to 30 seconds and then signals in any case.
TEST(DeleteCommand, CtrlCAndTheStopSignalsStopLikeTheStopButton) {
    const std::string folder = MakeFolder("cli-stop");
    const std::string source = LongSource(folder + "/source.pdf");
    const std::string out = folder + "/out.pdf";
    FivePages().WriteTo(out);
    const std::string earlier = ReadFileBytes(out);

    const std::string cli = CliPath();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execl(cli.c_str(), cli.c_str(), "delete", source.c_str(), "2", "-o", out.c_str(),
                    "--force", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The output is open once the run has begun, its handler in place.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!IsWritingInto(child, folder, source) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit with 130, rather than death by the signal, shows the CLI caught the signal
        // and stopped on its own, leaving the earlier output and no work file.
        ASSERT_TRUE(WIFEXITED(status)) << strsignal(signal);
        EXPECT_EQ(WEXITSTATUS(status), 130) << strsignal(signal);
        EXPECT_EQ(ReadFileBytes(out), earlier) << strsignal(signal);
        EXPECT_FALSE(HasTemporaryFile(folder)) << strsignal(signal);
    }
}

// Each way of using standard input and output must give the library's bytes for pages 2-3. The
// result is removed before each case, so a file left by the previous case cannot pass.
TEST(DeleteCommand, StandardStreamsAndCharacterDevices) {
    const std::string folder = MakeFolder("cli-streams");
    const std::string source = FivePages().WriteTo(folder + "/source.pdf");
    const std::string expected = DeletePages(source, TempPath("cli-streams-lib.pdf"), 2, 3);
    const std::string cli = Quote(CliPath());
    struct Case {
        const char* name;
        std::string command;  // writes the result into <folder>/result.pdf
    };
    const std::string result = Quote(folder + "/result.pdf");
    const Case cases[] = {
        {"-o - into a pipe", cli + " delete " + Quote(source) + " 2-3 -o - | cat > " + result},
        {"-o - into a file", cli + " delete " + Quote(source) + " 2-3 -o - > " + result},
        {"- as the input", cli + " delete - 2-3 -o " + result + " < " + Quote(source)},
        {"both", "cat " + Quote(source) + " | " + cli + " delete - 2-3 -o - > " + result},
    };
    for (const Case& c : cases) {
        std::remove((folder + "/result.pdf").c_str());
        // pipefail keeps a failing CLI on the left of a pipe from being hidden by cat's success.
        EXPECT_EQ(RunCommand("bash -c " + Quote("set -o pipefail; " + c.command)), 0) << c.name;
        EXPECT_EQ(ReadFileBytes(folder + "/result.pdf"), expected) << c.name;
    }
    // Only the last result is checked by qpdf; it is byte-equal to the others.
    EXPECT_EQ(QpdfCheck(folder + "/result.pdf"), 0);

    // A character device is written straight into, without --force, and
    // nothing is left beside it.
    std::string err;
    // /dev/null already exists, yet no --force is asked for and nothing is printed.
    EXPECT_EQ(RunCli("delete " + Quote(source) + " 2-3 -o /dev/null", &err), 0) << err;
    EXPECT_EQ(err, "");

    // A terminal is no place for a PDF file: wrong usage.
    // script(1) gives the run a pseudo-terminal and passes its exit code on.
    const std::string onTerminal = "script -qec " +
                                   Quote(CliPath() + " delete " + source + " 2-3 -o -") +
                                   " /dev/null < /dev/null";
    // What the terminal showed comes back through the pseudo-terminal.
    std::string shown;
    // Exit code 2 is the wrong-usage code. stdin comes from /dev/null, so script has nothing to
    // pass to the terminal.
    EXPECT_EQ(RunCommand(onTerminal, &shown), 2);
    EXPECT_NE(shown.find("standard output is a terminal"), std::string::npos) << shown;
    EXPECT_TRUE(TemporaryFiles(folder).empty());
}

// The range 4-z runs to the last page, so on five pages it equals deleting 4-5. Masking with 07777
// keeps the permission, set-id and sticky bits. The replaced file must keep mode 0640 and leave no
// work files beside it.
TEST(DeleteCommand, ReplaceInputKeepsTheModeAndTheSourceUntilTheEnd) {
    const std::string folder = MakeFolder("cli-replace");
    const std::string source = FivePages().WriteTo(folder + "/doc.pdf");
    const std::string expected = DeletePages(source, TempPath("cli-replace-lib.pdf"), 4, 5);
    ::chmod(source.c_str(), 0640);
    std::string err;
    EXPECT_EQ(RunCli("delete " + Quote(source) + " 4-z --replace-input --quiet", &err), 0) << err;
    EXPECT_EQ(ReadFileBytes(source), expected);
    struct stat st {};
    ASSERT_EQ(::stat(source.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});

    // A read-only source is not replaced.
    ::chmod(source.c_str(), 0444);
    // With mode 0444 the replacement is refused with exit 1, and the source keeps the bytes of the
    // first run.
    EXPECT_EQ(RunCli("delete " + Quote(source) + " 1 --replace-input", &err), 1);
    EXPECT_EQ(err, CliSaid("このファイルは使用中です。別名で保存してください。\n"
                           "指定されたファイルは読み込み専用です。上書き出来ません。\n"));
    EXPECT_EQ(ReadFileBytes(source), expected);
}

// This test repeats the interrupted run, but with --replace-input and SIGINT only. The source must
// still hold its original bytes after exit code 130, with no work file left in the folder.
TEST(DeleteCommand, ReplaceInputStoppedInTheMiddleLeavesTheSource) {
    const std::string folder = MakeFolder("cli-replace-stop");
    const std::string source = LongSource(folder + "/source.pdf");
    const std::string earlier = ReadFileBytes(source);

    const std::string cli = CliPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(cli.c_str(), cli.c_str(), "delete", source.c_str(), "2", "--replace-input",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The result is open once the run has begun, its handler in place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsWritingInto(child, folder, source) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadFileBytes(source), earlier);
    EXPECT_FALSE(HasTemporaryFile(folder));
}

}  // namespace
