// The output file: nothing under a name until it is complete, symbolic links
// written through, targets that are no file refused; and the page-bookmark
// title made from the source's file name.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "WriterTestSupport.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"
#include "writer/OutputFile.h"

namespace {

namespace fs = std::filesystem;

// Clears whatever an earlier run left before recreating the folder, so the exact listings from
// Entries hold only what the current case made.
std::string MakeFolder(const std::string& name) {
    const std::string folder = TempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Writes the text with no trailing newline, so ReadFileBytes later returns exactly "earlier" for a
// file nothing replaced.
void WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// Sorts the names so comparisons don't depend on directory order; directory_iterator skips "." and
// ".." but lists hidden names, so a leftover hidden temporary file would show up.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the message of an Exception thrown by the action, or "no error" when it returns;
// exceptions of other types pass through to the test.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "no error";
}

const char* KindName(TOutputFile::Kind kind) {
    return kind == TOutputFile::Kind::Unnamed ? "unnamed" : "named";
}

// Covers all four pairs of kind and commit over a target already holding "earlier": without Commit
// the old bytes survive, with it they become "new", and either way out.pdf stays the folder's only
// entry.
TEST(OutputFile, NothingNewIsNamedUntilItIsComplete) {
    for (const TOutputFile::Kind kind : {TOutputFile::Kind::Unnamed, TOutputFile::Kind::Named}) {
        for (const bool commit : {true, false}) {
            const std::string folder = MakeFolder("complete");
            const std::string target = folder + "/out.pdf";
            WriteText(target, "earlier");
            {
                TOutputFile output(target, kind);
                EXPECT_EQ(output.IsUnnamed(), kind == TOutputFile::Kind::Unnamed);
                output.Stream().WriteText("new");
                // The unnamed file is invisible; the named one is hidden.
                EXPECT_EQ(TemporaryFiles(folder).size(), output.IsUnnamed() ? 0u : 1u);
                // When commit is false the output leaves scope closed but uncommitted, and its new
                // content must be dropped.
                output.Close();
                if (commit) output.Commit();
            }
            EXPECT_EQ(Entries(folder), std::vector<std::string>{"out.pdf"}) << KindName(kind);
            EXPECT_EQ(ReadFileBytes(target), commit ? "new" : "earlier") << KindName(kind);
        }
    }
}

TEST(OutputFile, WritesTheFileALinkNames) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link in a/, its text
        const char* earlier;                                     // in b/file; nullptr: no file
    };
    // Link texts are relative to folder a, except the chain's second link, which is absolute; the
    // dangling case has no b/file, so writing through the link must create it.
    const Case cases[] = {
        {"relative link to a file in another folder", {{"out.pdf", "../b/file"}}, "earlier"},
        {"chain of links",
         {{"out.pdf", "second"}, {"second", TempPath("links/b/file")}},
         "earlier"},
        {"dangling link", {{"out.pdf", "../b/file"}}, nullptr},
    };
    for (const TOutputFile::Kind kind : {TOutputFile::Kind::Unnamed, TOutputFile::Kind::Named}) {
        for (const Case& c : cases) {
            const std::string a = MakeFolder("links/a");
            const std::string b = MakeFolder("links/b");
            for (const auto& [link, text] : c.links)
                ASSERT_EQ(::symlink(text.c_str(), (a + "/" + link).c_str()), 0);
            if (c.earlier != nullptr) {
                // The 0640 mode set here is checked afterwards to show that replacing the file
                // keeps its permission bits.
                WriteText(b + "/file", c.earlier);
                ::chmod((b + "/file").c_str(), 0640);
            }
            {
                TOutputFile output(a + "/out.pdf", kind);
                output.Stream().WriteText("new");
                output.Close();
                output.Commit();
            }
            // Each link must still be a link with its original text: the content lands at the end
            // of the chain instead of replacing the link.
            for (const auto& [link, text] : c.links)
                EXPECT_EQ(fs::read_symlink(a + "/" + link).string(), text) << c.name;
            EXPECT_EQ(ReadFileBytes(b + "/file"), "new") << c.name;
            EXPECT_EQ(Entries(b), std::vector<std::string>{"file"}) << c.name;
            // Folder a holds only its links, so no temporary file is left beside a link either.
            EXPECT_EQ(Entries(a).size(), c.links.size()) << c.name;
            if (c.earlier != nullptr) {
                EXPECT_EQ(fs::status(b + "/file").permissions(),
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                    << c.name;
            }
        }
    }
}

TEST(OutputFile, RefusesTargetsThatAreNoFiles) {
    const std::string folder = MakeFolder("no-files");
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
    fs::create_directory(folder + "/folder");
    fs::create_symlink("fifo", folder + "/to-fifo");
    fs::create_symlink("folder", folder + "/to-folder");
    // The two links point at each other, so resolving loop-a never reaches a file and gives the
    // loop cause rather than the not-a-file one.
    fs::create_symlink("loop-b", folder + "/loop-a");
    fs::create_symlink("loop-a", folder + "/loop-b");
    const std::string notAFile = "通常のファイルではありません。";
    const std::pair<std::string, std::string> cases[] = {
        {"fifo", notAFile},
        {"folder", notAFile},
        {"to-fifo", notAFile},
        {"to-folder", notAFile},
        {"loop-a", "シンボリック リンクが多すぎるか、循環しています。"},
    };
    const std::vector<std::string> before = Entries(folder);
    for (const auto& [name, cause] : cases) {
        const std::string target = folder + "/" + name;
        // Constructing the output alone throws; the message names the target as given, not where a
        // link leads.
        EXPECT_EQ(ErrorText([&] { TOutputFile output(target); }),
                  "ファイル " + target + " を作成できません。" + cause);
    }
    // A refused target leaves the listing unchanged, and the FIFO and the link stay as they were.
    EXPECT_EQ(Entries(folder), before);
    EXPECT_TRUE(fs::is_fifo(folder + "/fifo"));
    EXPECT_TRUE(fs::is_symlink(folder + "/to-fifo"));
}

TEST(PageBookmarks, TitleFromTheFileNameKeepsEveryCharacter) {
    // Characters Shift_JIS lacks (accents, an emoji beyond the BMP) beside
    // ones it has; the title is UTF-16, which holds them all.
    const std::string name = "Caf\u00E9 M\u00FCller \U0001F600 \u5831\u544A";
    const std::string source = FivePages().WriteTo(TempPath(name + ".pdf"));
    TDeletionOptions options;
    options.PageBookmarks = true;
    const std::string path = TempPath("title-marks.pdf");
    const std::string output = DeletePages(source, path, 2, 2, options);
    // The source's file name becomes the bookmark title and must appear as a UTF-16 text string in
    // the output.
    EXPECT_NE(output.find("/Title (" + EncodeUnicodeTextString(Utf8ToUtf16(name)) + ")\n"),
              std::string::npos);
    EXPECT_EQ(QpdfCheck(path), 0);
    std::string titles;
    // qpdf and Python decode the title independently of the writer; print adds the trailing
    // newline the comparison expects.
    RunCommand("qpdf --json --json-key=outlines '" + path +
                   "' | python3 -c 'import json,sys; "
                   "print(json.load(sys.stdin)[\"outlines\"][0][\"title\"])'",
               &titles);
    EXPECT_EQ(titles, name + "\n");
}

}  // namespace
