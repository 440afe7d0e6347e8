// The write driver: the writability check, progress and stop, and what is
// left on disk after success, a stop or an error.

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "BadSectorStream.h"
#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "writer/PDFExcisor.h"

namespace {

// The message Execute raises for a refused target. RefusesFilesInUseWithoutWritingAnything expects
// it both for the loaded source and for a read-only earlier output, so it takes the place of the
// EFCreateError text that CheckWritable produces.
const std::string kInUse = "このファイルは使用中です。別名で保存してください。";

using TCall = std::tuple<int, int, int, bool>;

// Names in the folder of `path` (to see that no temporary file is left).
std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    // The folder is everything before the last '/'. For a path without any '/', rfind returns npos
    // and substr keeps the whole path as the folder.
    const std::string folder = path.substr(0, path.rfind('/'));
    DIR* dir = ::opendir(folder.c_str());
    // Every entry except "." and ".." is collected, so a temporary file left beside the output
    // shows up in the lists the tests compare.
    for (dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir returns entries in no set order, and sorting lets the tests compare against sorted
    // lists such as {"out.pdf", "source.pdf"}.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder holding a source and, when `earlier` is given, an earlier
// output file with that content.
struct TScene {
    std::string Source;
    // This is always folder + "/out.pdf". The file exists beforehand only when MakeScene was given
    // earlier content.
    std::string Output;
};
TScene MakeScene(const std::string& name, const PdfFixture& source, const char* earlier) {
    const std::string folder = TempPath(name);
    ::mkdir(folder.c_str(), 0755);
    TScene scene{source.WriteTo(folder + "/source.pdf"), folder + "/out.pdf"};
    // A null earlier leaves no output file, which is the case of a run that creates a new file.
    // Otherwise the bytes are written without a trailing newline, so tests compare them exactly to
    // "earlier".
    if (earlier != nullptr) {
        FILE* file = std::fopen(scene.Output.c_str(), "wb");
        std::fputs(earlier, file);
        std::fclose(file);
    }
    return scene;
}

// CheckWritable passes a path that does not exist. For a refused file it throws EFCreateError
// whose text is the path, a newline, then a reason that differs between a read-only file and one
// held by a loaded analyst.
TEST(CheckWritable, RefusesReadOnlyAndLockedFiles) {
    const std::string missing = TempPath("no-such-file.pdf");
    EXPECT_NO_THROW(CheckWritable(missing));

    const std::string readOnly = FivePages().WriteTo(TempPath("read-only.pdf"));
    ::chmod(readOnly.c_str(), 0444);
    try {
        CheckWritable(readOnly);
        ADD_FAILURE() << "read-only file accepted";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()),
                  readOnly + "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    }

    const std::string held = FivePages().WriteTo(TempPath("held.pdf"));
    // The analyst keeps held.pdf loaded until the test ends, and that open source is what
    // CheckWritable is expected to refuse.
    TPDFAnalyst holder;
    holder.LoadFromFile(held);
    try {
        CheckWritable(held);
        ADD_FAILURE() << "file held by an analyst accepted";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()),
                  held + "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
    }
}

// Neither target gets a progress call, and the run throws kInUse rather than the check's
// EFCreateError. Afterwards both files keep their bytes and no third entry appears in the folder.
TEST(Execute, RefusesFilesInUseWithoutWritingAnything) {
    const TScene scene = MakeScene("in-use", FivePages(), "earlier");
    const std::string sourceBytes = ReadFileBytes(scene.Source);
    ::chmod(scene.Output.c_str(), 0444);
    TPDFAnalyst analyst;
    analyst.LoadFromFile(scene.Source);
    for (const std::string& target : {scene.Source, scene.Output}) {
        std::vector<TCall> calls;
        TPDFExcisor writer;
        try {
            writer.Execute(analyst, target, 2, 3, nullptr,
                           [&](int a, int b, int c, bool d) { calls.emplace_back(a, b, c, d); });
            ADD_FAILURE() << target << " accepted";
        } catch (const EFCreateError&) {
            ADD_FAILURE() << "the check's own error escaped";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), kInUse);
        }
        EXPECT_TRUE(calls.empty());
    }
    EXPECT_EQ(ReadFileBytes(scene.Source), sourceBytes);
    EXPECT_EQ(ReadFileBytes(scene.Output), "earlier");
    EXPECT_EQ(FolderEntries(scene.Source), (std::vector<std::string>{"out.pdf", "source.pdf"}));
}

TEST(Execute, ReportsProgressAfterEachTransferredObject) {
    const TScene scene = MakeScene("progress", FivePages(), nullptr);
    TPDFAnalyst analyst;
    analyst.LoadFromFile(scene.Source);
    std::vector<TCall> calls;
    TPDFExcisor writer;
    // The first two callback arguments stay 0 and 100, the third climbs, and the fourth is true
    // only on the last call. The object at index 3 gives 3 × 100 / 7 = 42.86, rounded to 43, and
    // index 6 gives 85.71, rounded to 86.
    writer.Execute(analyst, scene.Output, 2, 3, nullptr,
                   [&](int a, int b, int c, bool d) { calls.emplace_back(a, b, c, d); });
    // Three pages, then objects at table indexes 3 to 6 of 7: MulDiv(h, 100, 7).
    EXPECT_EQ(calls, (std::vector<TCall>{{0, 100, 43, false},
                                         {0, 100, 57, false},
                                         {0, 100, 71, false},
                                         {0, 100, 86, false},
                                         {0, 100, 100, true}}));
    // KidList gives the new object numbers of the kept pages: source pages 1, 4 and 5 are written
    // as objects 3 to 5.
    EXPECT_EQ(writer.KidList(), (std::vector<std::string>{"3", "4", "5"}));

    // Pages that need no other object: only the final call.
    PdfFixture bare;
    bare.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>")
        .Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    TPDFAnalyst bareAnalyst;
    bareAnalyst.LoadFromFile(bare.WriteTo(TempPath("bare.pdf")));
    calls.clear();
    // The same writer is reused here. Deleting page 1 of two keeps one page, and with no object to
    // transfer the only call is the final one.
    writer.Execute(bareAnalyst, TempPath("bare-out.pdf"), 1, 1, nullptr,
                   [&](int a, int b, int c, bool d) { calls.emplace_back(a, b, c, d); });
    EXPECT_EQ(calls, (std::vector<TCall>{{0, 100, 100, true}}));
    EXPECT_EQ(writer.KidList(), (std::vector<std::string>{"3"}));  // afresh on every run

    // Without a callback the run completes all the same.
    writer.Execute(analyst, scene.Output, 4, 5, nullptr, nullptr);
    EXPECT_EQ(QpdfCheck(scene.Output), 0);
}

TEST(Execute, StopLeavesAnEarlierFileUntouched) {
    struct Case {
        const char* name;
        bool byFlag;
    };
    // The stop comes from the caller's flag in one case and from EscapePressed in the other. Both
    // are expected to cut the run after the second progress call, before a third object.
    for (const Case& c : {Case{"stop-flag", true}, Case{"escape", false}}) {
        const TScene scene = MakeScene(c.name, FivePages(), "earlier");
        TPDFAnalyst analyst;
        analyst.LoadFromFile(scene.Source);
        TPDFExcisor writer;
        int beeps = 0;
        int escapeQueries = 0;
        bool stop = false;
        writer.Beep = [&] { ++beeps; };
        // This returns true on its second query only in the escape case. In the flag case it never
        // does, so the stop there comes from the flag alone.
        writer.EscapePressed = [&] { return ++escapeQueries == 2 && !c.byFlag; };
        std::vector<TCall> calls;
        writer.Execute(analyst, scene.Output, 2, 3, &stop, [&](int a, int b, int m, bool d) {
            calls.emplace_back(a, b, m, d);
            // The flag is set inside the second callback. The run still makes one final call with
            // 100 and true, and beeps once.
            if (calls.size() == 2 && c.byFlag) stop = true;
        });
        EXPECT_EQ(calls, (std::vector<TCall>{
                             {0, 100, 43, false}, {0, 100, 57, false}, {0, 100, 100, true}}))
            << c.name;
        EXPECT_EQ(beeps, 1) << c.name;
        EXPECT_EQ(stop, c.byFlag) << "the flag is never cleared by the writer";
        EXPECT_EQ(ReadFileBytes(scene.Output), "earlier") << c.name;
        EXPECT_EQ(FolderEntries(scene.Output), (std::vector<std::string>{"out.pdf", "source.pdf"}))
            << c.name;
    }
}

TEST(Execute, ErrorAfterTheHeaderLeavesNoPartialFile) {
    // The system fails to read the middle of the first page's drawing: the
    // copy meets the failure after the header is written, the load never.
    PdfFixture pdf = LongDrawingPages();
    const std::string bytes = pdf.Build();
    // The single byte at this offset, inside the first page's drawing, is the unreadable spot
    // given to TBadSectorStream below.
    const long bad = DrawingMiddle(pdf);
    struct Case {
        const char* name;
        const char* earlier;
        int first, last;
        bool fails;  // with the read message; else refused as deleting every page
    };
    // Deleting page 2 keeps page 1, whose drawing must be copied and so meets the failure.
    // Deleting pages 1 to 2 removes every page and is refused with EListError instead.
    const Case cases[] = {
        {"read-error-new", nullptr, 2, 2, true},
        {"read-error-earlier", "earlier", 2, 2, true},
        {"no-page-left", "earlier", 1, 2, false},
    };
    for (const Case& c : cases) {
        const TScene scene = MakeScene(c.name, pdf, c.earlier);
        TPDFAnalyst analyst;
        analyst.LoadFromStream(std::make_unique<TBadSectorStream>(bytes, bad, bad + 1));
        TPDFExcisor writer;
        std::vector<TCall> calls;
        try {
            writer.Execute(analyst, scene.Output, c.first, c.last, nullptr,
                           [&](int a, int b, int m, bool d) { calls.emplace_back(a, b, m, d); });
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EListError&) {
            EXPECT_FALSE(c.fails) << c.name;
        } catch (const Exception& error) {
            ASSERT_TRUE(c.fails) << c.name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), ReadFailureMessage());
        }
        // Every outcome, refused or failed, still ends with a final call of 0, 100, 100 and true.
        ASSERT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(calls.back(), (TCall{0, 100, 100, true})) << c.name;
        // Only the source is expected when no earlier file existed, and otherwise the source plus
        // the untouched earlier output, so no partial or temporary file remains.
        std::vector<std::string> expected{"source.pdf"};
        if (c.earlier != nullptr) expected.insert(expected.begin(), "out.pdf");
        EXPECT_EQ(FolderEntries(scene.Output), expected) << c.name;
        if (c.earlier != nullptr) {
            EXPECT_EQ(ReadFileBytes(scene.Output), c.earlier) << c.name;
        }
    }
}

// An analyst that never loaded a file is refused after one final progress call. An empty
// ReadFileBytes result is what the test takes as no output written.
TEST(Execute, AnalystWithoutAFileIsRefused) {
    const std::string output = TempPath("unloaded-out.pdf");
    TPDFAnalyst unloaded;
    TPDFExcisor writer;
    std::vector<TCall> calls;
    try {
        writer.Execute(unloaded, output, 1, 1, nullptr,
                       [&](int a, int b, int m, bool d) { calls.emplace_back(a, b, m, d); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), "ストリームが不正です。");
    }
    EXPECT_EQ(calls, (std::vector<TCall>{{0, 100, 100, true}}));
    EXPECT_TRUE(ReadFileBytes(output).empty());
}

TEST(Execute, ReplacedFileKeepsItsPermissions) {
    const TScene scene = MakeScene("permissions", FivePages(), "earlier");
    ::chmod(scene.Output.c_str(), 0640);
    DeletePages(scene.Source, scene.Output, 1, 1);
    struct stat st {};
    ASSERT_EQ(::stat(scene.Output.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. The replaced output must therefore carry 0640 over from the earlier file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QpdfCheck(scene.Output), 0);
}

TEST(Execute, MissingFolderNamesTheChosenFile) {
    const std::string source = FivePages().WriteTo(TempPath("folder-source.pdf"));
    const std::string target = TempPath("no-such-folder/out.pdf");
    try {
        DeletePages(source, target, 1, 1);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        // rfind starting at position 0 can only match at offset 0, so comparing with 0 is a
        // starts-with test. The message must begin with the sentence naming the chosen path,
        // whatever follows it.
        EXPECT_EQ(std::string(error.what()).rfind("ファイル " + target + " を作成できません。", 0),
                  0u)
            << error.what();
    }
}

}  // namespace
