/*
 * Exercises the stream classes against real files: buffered reads and seeks, exact versus short
 * reads, file-to-file copies, the locks an open stream holds, which kinds of file may be opened or
 * created, unnamed files that appear only when linked, and the growable memory stream. Test data
 * comes from Pattern and is written with WriteFile into the fixture's temporary folder, so every
 * byte's expected value follows from its offset. The POSIX-only tests build FIFOs, sockets and
 * folders inside freshly emptied folders, so an earlier run leaves nothing that could change the
 * result.
 */
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "PdfFixture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Byte i is (7i + i/251) mod 256. The i/251 term stops the sequence from repeating every 256
// bytes: offsets 0 and 256 hold 0 and 1, so a read from an offset shifted by a multiple of 256
// still shows up.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(FileStream, ReadsBytesForwardAndBackwardAcrossBufferBoundaries) {
    const std::string bytes = Pattern(700000);
    TFileStream stream(WriteFile("pattern.bin", bytes), TFileStream::Mode::OpenRead);
    EXPECT_EQ(stream.Size(), 700000);
    // A step of 997 lands at ever-changing offsets, so reads fall both inside the buffer and
    // across its refills.
    for (std::size_t i = 0; i < bytes.size(); i += 997) {
        stream.SetPosition(static_cast<std::int64_t>(i));
        EXPECT_EQ(stream.ReadByte(), static_cast<unsigned char>(bytes[i]));
    }
    // A backward walk from the end, one step at a time.
    stream.SetPosition(stream.Size());
    std::int64_t mismatches = 0;
    // Each pass steps back to p, checks the position, reads the byte (moving to p+1) and steps
    // back again, so the walk ends at 0 after 700000 passes. Mismatches are summed, so a fault
    // shows as one count instead of thousands of failures.
    for (std::int64_t p = stream.Size() - 1; p >= 0; p -= 1) {
        stream.StepBack();
        mismatches += stream.Position() != p;
        mismatches +=
            stream.ReadByte() != static_cast<unsigned char>(bytes[static_cast<std::size_t>(p)]);
        stream.StepBack();
    }
    EXPECT_EQ(mismatches, 0);
    // A step back at position 0 stays at 0 instead of going negative.
    stream.StepBack();
    EXPECT_EQ(stream.Position(), 0);
    stream.SetPosition(stream.Size());
    // At the end ReadByte reports -1, while ReadByteExact treats the same case as an error.
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_THROW(stream.ReadByteExact(), EReadError);
}

TEST(FileStream, ReadsExactlyOrRaises) {
    const std::string bytes = Pattern(600000);
    TFileStream stream(WriteFile("exact.bin", bytes), TFileStream::Mode::OpenRead);
    std::string chunk(300000, '\0');
    stream.SetPosition(1);
    stream.ReadBuffer(chunk.data(), chunk.size());
    EXPECT_EQ(chunk, bytes.substr(1, chunk.size()));
    EXPECT_EQ(stream.Position(), 300001);
    // From 599990 only 10 of the 600000 bytes remain. Read returns the short count 10, whereas
    // ReadBuffer raises for the same 20-byte request.
    stream.SetPosition(599990);
    char tail[20];
    EXPECT_EQ(stream.Read(tail, sizeof tail), 10u);
    stream.SetPosition(599990);
    EXPECT_THROW(stream.ReadBuffer(tail, sizeof tail), EReadError);
}

TEST(FileStream, CopiesFromFileToFileAndWritesThroughItsBuffer) {
    const std::string bytes = Pattern(3000000);
    const std::string source = WriteFile("copy-src.bin", bytes);
    const std::string target = TempPath("copy-dst.bin");
    {
        TFileStream in(source, TFileStream::Mode::OpenRead);
        TFileStream out(target, TFileStream::Mode::Create);
        out.WriteText("head");
        in.SetPosition(5);
        EXPECT_EQ(in.ReadByte(), static_cast<unsigned char>(bytes[5]));
        // Position trace: in is at 6 after reading byte 5, and out is at 4 after "head"; copying
        // 2000000 bytes moves them to 2000006 and 2000004.
        out.CopyFrom(in, 2000000);
        EXPECT_EQ(in.Position(), 2000006);
        EXPECT_EQ(out.Position(), 2000004);
        out.CopyFrom(in, 100);  // a short stretch through the buffer
        // After the 100-byte copy, in is at 2000106, which leaves 999894 of 3000000 bytes, so
        // 5000000 cannot be copied. The final file check shows that this failed copy added nothing
        // to the output.
        EXPECT_THROW(out.CopyFrom(in, 5000000), EReadError);
        out.Close();
    }
    EXPECT_EQ(ReadFileBytes(target), "head" + bytes.substr(6, 2000100));
}

TEST(FileStream, LocksAgainstWritersWhileOpen) {
    const std::string path = WriteFile("lock.bin", "data");
    {
        TFileStream reader(path, TFileStream::Mode::OpenRead);
        // While a reader is open, creating the same file is refused but a second reader is
        // allowed. The temporary stream in the expectation would be destroyed at once if it
        // opened.
        EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
        TFileStream second(path, TFileStream::Mode::OpenRead);
    }
    {
        TFileStream writer(path, TFileStream::Mode::Create);
        // An open writer refuses every reader.
        EXPECT_THROW(TFileStream(path, TFileStream::Mode::OpenRead), EFOpenError);
    }
    EXPECT_THROW(TFileStream(TempPath("missing.bin"), TFileStream::Mode::OpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(TempPath(""), TFileStream::Mode::OpenRead), EFOpenError);  // a folder
}

// FIFOs, sockets, device files and unnamed files are POSIX's own; the
// Windows counterparts are in WindowsFilesTest.cpp.
#ifndef _WIN32

std::string MakeFolder(const std::string& name) {
    const std::string folder = TempPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    return folder;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A socket file bound at `path`; the descriptor is closed, the file stays.
void MakeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Returns the message of the Exception the action throws, or "no error" when it returns normally;
// other exception types pass through.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "no error";
}

// Every non-regular kind is refused on open and on create with the same cause. The create message
// names the display name given as the third argument, not the path. Creating a missing file
// succeeds. The stat checks at the end show that create never replaced the FIFO or /dev/null.
TEST(FileStream, OpensNothingButRegularFiles) {
    const std::string folder = MakeFolder("kinds");
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
    MakeSocketFile(folder + "/socket");
    struct Case {
        std::string path;
        std::string openCause;    // empty: opens
        std::string createCause;  // empty: is created
    };
    const std::string notAFile = "通常のファイルではありません。";
    const Case cases[] = {
        {folder + "/fifo", notAFile, notAFile},
        {folder + "/socket", notAFile, notAFile},
        {folder, notAFile, notAFile},
        {"/dev/null", notAFile, notAFile},
        {folder + "/missing", "ファイルが見つかりません。", ""},
        {folder + "/no-folder/file", "ファイルが見つかりません。",
         "保存先のフォルダーが見つかりません。"},
    };
    for (const Case& c : cases) {
        // A FIFO would hold the open until a peer came: it must not be opened.
        const std::string opened =
            ErrorText([&] { TFileStream(c.path, TFileStream::Mode::OpenRead); });
        EXPECT_EQ(opened, "ファイル " + c.path + " を開けません。" + c.openCause) << c.path;
        const std::string created =
            ErrorText([&] { TFileStream(c.path, TFileStream::Mode::Create, "shown.pdf"); });
        EXPECT_EQ(created, c.createCause.empty()
                               ? "no error"
                               : "ファイル shown.pdf を作成できません。" + c.createCause)
            << c.path;
    }
    struct stat st {};
    EXPECT_TRUE(::stat((folder + "/fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
}

// The umask is fixed so the result does not depend on the environment, and the expected 0600 is
// the model file's mode. Until LinkAs, the folder has no entry, even after writing and syncing.
TEST(FileStream, UnnamedFileIsNamedOnlyWhenLinked) {
    const std::string folder = MakeFolder("unnamed");
    ::umask(022);
    const std::string model = WriteFile("unnamed-model", "x");
    ::chmod(model.c_str(), 0600);
    {
        const auto file = TFileStream::CreateUnnamed(folder, "shown.pdf");
        // A null result means the file system cannot make unnamed files; the test then fails with
        // this message instead of an exception.
        ASSERT_NE(file, nullptr) << "the test folder's file system has no unnamed files";
        file->WriteText("complete");
        file->KeepPermissionsOf(model);
        file->Sync();
        EXPECT_TRUE(FolderEntries(folder).empty());
        file->LinkAs(folder + "/named");
        file->Close();
    }
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"named"});
    EXPECT_EQ(ReadFileBytes(folder + "/named"), "complete");
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/named").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A name that is taken is refused; an unnamed file left alone vanishes.
    EXPECT_EQ(ErrorText([&] {
                  // The refused link raises with the display name. The unnamed file from this call
                  // is never linked, so the folder still lists only "named".
                  TFileStream::CreateUnnamed(folder, "shown.pdf")->LinkAs(folder + "/named");
              }),
              "ファイル shown.pdf を作成できません。同じ名前のファイルが既にあります。");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"named"});
    // A missing folder raises instead of returning null.
    EXPECT_EQ(ErrorText([&] { TFileStream::CreateUnnamed(folder + "/missing", "shown.pdf"); }),
              "ファイル shown.pdf を作成できません。保存先のフォルダーが見つかりません。");
}

#endif  // _WIN32

// Writing at position 1 overwrites "ello" and extends the stream to 11 bytes. The second StepBack
// at 0 stays at 0, and Read of 32 returns the 11 bytes available. After position 8 only 3 bytes
// are left, so ReadBuffer needing 4 raises.
TEST(MemoryStream, GrowsOnWriteAndReadsBack) {
    TMemoryStream stream;
    stream.WriteText("hello");
    stream.SetPosition(1);
    stream.WriteText("ELLO world");
    EXPECT_EQ(stream.Text(), "hELLO world");
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadByte(), 'h');
    stream.StepBack();
    stream.StepBack();
    EXPECT_EQ(stream.Position(), 0);
    char buffer[32];
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 11u);
    stream.SetPosition(8);
    EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
}

}  // namespace
