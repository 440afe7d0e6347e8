// Files on Windows: UTF-16 and long paths, device names, share modes, the
// output taking an earlier file's place, the causes of failures, Ctrl+C.

#include <windows.h>
// <windows.h> names its own ANSI/wide pairs after the platform's functions.
#undef DeleteFile

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "writer/Deletion.h"

namespace {

// Causes shared by several tests; each error text below is the step's own message followed by one
// of these.
const std::string kNotAFile = "通常のファイルではありません。";
const std::string kInUse = "ファイルは他のプロセスが使用中です。";

// Gives the message of a thrown Exception, or "no error" when the action returns normally; other
// exception types pass through.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "no error";
}

// A UTF-8 path as the standard library takes it on Windows.
std::filesystem::path FsPath(const std::string& utf8) {
    // Building the path from char8_t makes the library read the bytes as UTF-8; a plain
    // std::string would be read in the narrow code page, and the Japanese names would not survive.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Removes whatever an earlier run left under this name, then creates the folder again, parents
// included.
std::string MakeFolder(const std::string& name) {
    const std::string folder = TempPath(name);
    std::filesystem::remove_all(FsPath(folder));
    std::filesystem::create_directories(FsPath(folder));
    return folder;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder))) {
        // Names are read back as UTF-8 so they compare equal to the UTF-8 literals in the tests.
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

// Writes and reads go through TFileStream, so the helpers take the same UTF-8 paths as the code
// under test.
void WriteBytes(const std::string& path, const std::string& bytes) {
    TFileStream file(path, TFileStream::Mode::Create);
    file.WriteText(bytes);
    file.Close();
}

std::string ReadBytes(const std::string& path) {
    TFileStream file(path, TFileStream::Mode::OpenRead);
    // The buffer is sized from the file first, so ReadBuffer raises if fewer bytes arrive.
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Objects 1 and 2 are the catalog and the page tree, 3 to 5 are the pages, and 6 to 8 are their
// content streams. Each Length is its content's size, for example 17 for "BT (Page 1) Tj ET". The
// page text lets later tests see which pages an output kept.
PdfFixture ThreePages() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 612 792]>>");
    for (int i = 0; i < 3; ++i)
        pdf.Object(3 + i, "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(6 + i) + " 0 R>>");
    for (int i = 0; i < 3; ++i) {
        const std::string content = "BT (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.Object(6 + i, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content +
                              "\nendstream");
    }
    return pdf;
}

// Windows codes map to the same Japanese causes as errno values, and both disk-full codes give one
// cause. ERROR_INVALID_FUNCTION has no cause of its own, so it falls back to the generic sentence
// with its number, 1.
TEST(WindowsErrors, CausesFollowTheSystemCodeAndTheStep) {
    struct Case {
        DWORD error;
        TFileStep step;
        const char* cause;
    };
    const Case cases[] = {
        {ERROR_DISK_FULL, TFileStep::Write, "ディスクの空き容量が不足しています。"},
        {ERROR_HANDLE_DISK_FULL, TFileStep::Write, "ディスクの空き容量が不足しています。"},
        {ERROR_ACCESS_DENIED, TFileStep::Write, "アクセスが拒否されました。"},
        {ERROR_SHARING_VIOLATION, TFileStep::Read, "ファイルは他のプロセスが使用中です。"},
        {ERROR_LOCK_VIOLATION, TFileStep::Write, "ファイルは他のプロセスが使用中です。"},
        {ERROR_PATH_NOT_FOUND, TFileStep::Write, "保存先のフォルダーが見つかりません。"},
        {ERROR_FILE_NOT_FOUND, TFileStep::Read, "ファイルが見つかりません。"},
        {ERROR_WRITE_PROTECT, TFileStep::Write,
         "読み取り専用のファイル システムには書き込めません。"},
        {ERROR_FILE_EXISTS, TFileStep::Write, "同じ名前のファイルが既にあります。"},
        {ERROR_CRC, TFileStep::Read, "ディスクの読み書き中にエラーが発生しました。"},
        {ERROR_INVALID_FUNCTION, TFileStep::Write,
         "システム エラーが発生しました (エラー番号 1)。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemErrorCause(static_cast<int>(c.error), c.step), c.cause) << c.error;
}

TEST(WindowsPaths, JapaneseAndLongNamesAreFiles) {
    const std::string folder = MakeFolder("日本語のフォルダー");
    std::string deep = folder;
    while (deep.size() < 400) deep += "/とても長いフォルダーの名前-0123456789";
    std::filesystem::create_directories(FsPath(deep));
    // Each path is written, found, read back and deleted: first in a Japanese folder, then at the
    // end of the deep path.
    for (const std::string& path : {folder + "/資料.pdf", deep + "/長い名前の資料.pdf"}) {
        WriteBytes(path, "%PDF-1.4 日本語");
        EXPECT_TRUE(FileExists(path)) << path;
        EXPECT_TRUE(IsRegularFile(path)) << path;
        EXPECT_EQ(ReadBytes(path), "%PDF-1.4 日本語") << path;
        // Backslashes and forward slashes name the same file.
        std::string backslashed = path;
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        EXPECT_TRUE(IsRegularFile(backslashed)) << backslashed;
        EXPECT_TRUE(DeleteFile(path)) << path;
        EXPECT_FALSE(FileExists(path)) << path;
    }
}

TEST(WindowsPaths, DevicesAndFoldersAreNeitherOpenedNorReplaced) {
    const std::string folder = MakeFolder("devices");
    // Bare device names, device names inside a folder and the folder itself are all refused with
    // the same cause, on open and on create.
    for (const std::string& path : {std::string("NUL"), std::string("con"), std::string("COM1"),
                                    folder + "/nul.txt", folder + "/LPT1", folder}) {
        EXPECT_EQ(ErrorText([&] { TFileStream(path, TFileStream::Mode::OpenRead); }),
                  "ファイル " + path + " を開けません。" + kNotAFile)
            << path;
        EXPECT_EQ(ErrorText([&] { TFileStream(path, TFileStream::Mode::Create, "out.pdf"); }),
                  "ファイル out.pdf を作成できません。" + kNotAFile)
            << path;
        EXPECT_FALSE(IsRegularFile(path)) << path;
        // NUL, in any folder and with any extension, takes output as
        // /dev/null does; every other device stays refused.
        const bool nul = path == "NUL" || path == folder + "/nul.txt";
        EXPECT_EQ(IsCharacterDevice(path), nul) << path;
        if (nul)
            EXPECT_NO_THROW(CheckWritable(path));
        else
            EXPECT_THROW(CheckWritable(path), EFCreateError) << path;
    }
    for (const std::string& path : {std::string("nul"), std::string("Nul.pdf"), folder + "/NUL",
                                    std::string("\\\\.\\nul"), std::string("//./NUL")})
        EXPECT_TRUE(IsCharacterDevice(path)) << path;
    EXPECT_FALSE(IsCharacterDevice(folder + "/null.pdf"));
    // A missing file and a missing parent folder get their own causes, not the device cause.
    EXPECT_EQ(ErrorText([&] { TFileStream(folder + "/missing.pdf", TFileStream::Mode::OpenRead); }),
              "ファイル " + folder + "/missing.pdf を開けません。ファイルが見つかりません。");
    EXPECT_EQ(ErrorText([&] {
                  TFileStream(folder + "/no-folder/a.pdf", TFileStream::Mode::Create, "a.pdf");
              }),
              "ファイル a.pdf を作成できません。保存先のフォルダーが見つかりません。");
}

// Identity is compared, not spelling. A "\.\" segment and a differently cased name still match,
// while a missing file matches nothing and NUL does not match even its lower-case spelling.
TEST(WindowsPaths, TheSameFileByAnyNameIsOneFile) {
    const std::string folder = MakeFolder("same");
    const std::string path = folder + "/資料.pdf";
    WriteBytes(path, ThreePages().Build());
    // WriteTo returns the path it wrote, and that path serves as the second file's name.
    const std::string other = ThreePages().WriteTo(folder + "/other.pdf");
    EXPECT_TRUE(IsSameFile(path, path));
    EXPECT_TRUE(IsSameFile(path, folder + "\\.\\資料.pdf"));
    EXPECT_TRUE(IsSameFile(folder + "/OTHER.pdf", other));
    EXPECT_FALSE(IsSameFile(path, other));
    EXPECT_FALSE(IsSameFile(path, folder + "/missing.pdf"));
    EXPECT_FALSE(IsSameFile("NUL", "nul"));
    // A source held open by the analyst is still known by its identity.
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    EXPECT_TRUE(IsSameFile(folder + "/資料.pdf", path));
}

TEST(WindowsOutput, NulTakesTheOutputAsItIs) {
    const std::string path = ThreePages().WriteTo(TempPath("to-nul.pdf"));
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    const bool stop = false;
    // With a stop flag that stays false and no progress callback, the run goes to its end and
    // raises nothing, even though NUL is the destination.
    EXPECT_NO_THROW(RunDeletion(analyst, "NUL", 1, 1, &stop, nullptr));
    EXPECT_TRUE(FileExists(path));
}

TEST(WindowsSharing, AnOpenSourceDeniesWritersButNotReaders) {
    const std::string path = ThreePages().WriteTo(TempPath("shared.pdf"));
    {
        TPDFAnalyst analyst;
        analyst.LoadFromFile(path);
        // While the analyst holds the source, exclusive write and CheckWritable fail and Create
        // reports the in-use cause, yet a second reader still opens.
        EXPECT_FALSE(CanOpenForExclusiveWrite(path));
        EXPECT_THROW(CheckWritable(path), EFCreateError);
        EXPECT_EQ(ErrorText([&] { TFileStream(path, TFileStream::Mode::Create, "x.pdf"); }),
                  "ファイル x.pdf を作成できません。" + kInUse);
        TFileStream secondReader(path, TFileStream::Mode::OpenRead);
        // The source itself as the output: refused, the source unchanged.
        const std::string before = ReadBytes(path);
        const bool stop = false;
        EXPECT_THROW(RunDeletion(analyst, path, 1, 1, &stop, nullptr), Exception);
        EXPECT_EQ(ReadBytes(path), before);
    }
    // The analyst is destroyed at the end of the block, so its handle is released and exclusive
    // write succeeds again.
    EXPECT_TRUE(CanOpenForExclusiveWrite(path));

    // Another program holding the file without sharing it at all.
    const HANDLE held = ::CreateFileW(FsPath(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    // Share mode 0 admits no other opener, so even a plain read reports the in-use cause.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorText([&] { TFileStream(path, TFileStream::Mode::OpenRead); }),
              "ファイル " + path + " を開けません。" + kInUse);
    EXPECT_FALSE(CanOpenForExclusiveWrite(path));
    ::CloseHandle(held);
}

TEST(WindowsOutput, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
    const std::string folder = MakeFolder("replace");
    const std::string source = ThreePages().WriteTo(folder + "/source.pdf");
    const std::string output = folder + "/出力.pdf";
    WriteBytes(output, "earlier");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(source);
    const bool stop = false;
    // With 2 and 2, the output lacks page 2's text and keeps page 3's. The sorted listing shows
    // the earlier file was replaced under its own name and no temporary file was left beside it.
    RunDeletion(analyst, output, 2, 2, &stop, nullptr);
    const std::string written = ReadBytes(output);
    EXPECT_EQ(written.substr(0, 9), "%PDF-1.4\n");
    EXPECT_NE(written.find("(Page 3)"), std::string::npos);
    EXPECT_EQ(written.find("(Page 2)"), std::string::npos);
    std::vector<std::string> entries = FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"source.pdf", "出力.pdf"}));

    // A read-only earlier file is refused and stays as it was.
    WriteBytes(output, "read-only");
    // With the read-only attribute set, the run raises and the file keeps its content. The
    // attribute is cleared again so the file does not stay read-only.
    ASSERT_TRUE(::SetFileAttributesW(FsPath(output).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(IsReadOnlyFile(output));
    EXPECT_THROW(RunDeletion(analyst, output, 2, 2, &stop, nullptr), Exception);
    ::SetFileAttributesW(FsPath(output).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(output), "read-only");
}

TEST(WindowsOutput, AStoppedRunLeavesTheEarlierFileAndNoTemporaryFile) {
    const std::string folder = MakeFolder("stop");
    const std::string source = ThreePages().WriteTo(folder + "/source.pdf");
    const std::string output = folder + "/out.pdf";
    WriteBytes(output, "earlier");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(source);
    bool stop = false;
    // The callback sets the stop flag on its first call; RunDeletion then returns normally,
    // without raising.
    const TPDFProgressProc progress = [&](std::int32_t, std::int32_t, std::int32_t, bool) {
        stop = true;
    };
    RunDeletion(analyst, output, 1, 1, &stop, progress);
    EXPECT_TRUE(stop);
    // The earlier output is untouched, and only the two original files remain in the folder.
    EXPECT_EQ(ReadBytes(output), "earlier");
    std::vector<std::string> entries = FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"out.pdf", "source.pdf"}));
}

TEST(WindowsConsole, CtrlCAndCtrlBreakRequestAStop) {
    // A console of the test's own: the events reach every process on a
    // console, and the program running the tests must not get them. The
    // standard handles (pipes to that program) stay as they were.
    const HANDLE handles[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                              ::GetStdHandle(STD_ERROR_HANDLE)};
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    ::SetStdHandle(STD_INPUT_HANDLE, handles[0]);
    ::SetStdHandle(STD_OUTPUT_HANDLE, handles[1]);
    ::SetStdHandle(STD_ERROR_HANDLE, handles[2]);
    // Each event gets a fresh TStopRequests, which starts unrequested. The handler runs on a
    // system thread, so the wait polls up to 500 times at 10 ms, five seconds in all.
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        const TStopRequests requests;
        EXPECT_FALSE(requests.Requested());
        // Group id 0 sends the event to every process on the test's own console.
        const bool raised = ::GenerateConsoleCtrlEvent(event, 0);
        // Wine raises Ctrl+C only; Windows raises both.
        if (!raised && event == CTRL_BREAK_EVENT) {
            std::cout << "This system cannot raise Ctrl+Break; its handling is Ctrl+C's.\n";
            continue;
        }
        ASSERT_TRUE(raised) << event;
        for (int i = 0; i < 500 && !requests.Requested(); ++i) ::Sleep(10);
        EXPECT_TRUE(requests.Requested()) << event;
    }
    // The console stays until the process ends: under Wine, output written
    // after a second FreeConsole is lost.
}

}  // namespace
