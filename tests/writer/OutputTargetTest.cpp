// pdf-excisor-cli against odd files: outputs that are devices, FIFOs,
// sockets, folders or links; sources that are no files; write errors and
// their causes; a run killed while it writes.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "WriterTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Printed first for each refused output in these cases; the cause of the particular check follows
// on its own line.
constexpr const char* kInUse = "このファイルは使用中です。別名で保存してください。\n";
// The in-use line, then the check's own cause.
const std::string kNotAFile =
    std::string(kInUse) + "指定されたファイルは通常のファイルではありません。\n";
// First line printed for a source that cannot be opened, before the path and the cause.
constexpr const char* kDamagedLine = "※このファイルは破損しているか未対応の形式です。\n";

// Single quotes make the shell take spaces and other characters in the paths literally.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// Removes what an earlier run left, so folder listings compare exactly.
std::string MakeFolder(const std::string& name) {
    const std::string folder = TempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the command line program; a run that would block ends after a while
// with status 124 instead of holding the test.
int RunGuarded(const std::string& args, std::string* err) {
    // With -k 5, a run still going five seconds after the first signal at sixty seconds is killed
    // outright; only stderr goes to the file read back here.
    const std::string errPath = TempPath("guarded-stderr.txt");
    const int code =
        RunCommand("timeout -k 5 60 " + CliPath() + " " + args + " 2>" + Quote(errPath));
    *err = ReadFileBytes(errPath);
    return code;
}

// Binding creates the socket node on disk, and the node stays after the descriptor is closed,
// which is all a target needs; the zeroed address keeps the copied path NUL-terminated even when
// it is cut to fit sun_path.
bool MakeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Creating a device node usually needs privilege; a false result makes the case be reported as not
// checked and skipped.
bool MakeNullDeviceCopy(const std::string& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

TEST(OutputTargets, DevicesFifosSocketsAndFoldersAreRefusedLinksAreFollowed) {
    const std::string source = FivePages().WriteTo(TempPath("odd-source.pdf"));
    const std::string sourceBytes = ReadFileBytes(source);
    // The bytes that deleting page 2 writes into a plain new file; results written through links
    // are compared with them.
    const std::string written = DeletePages(source, TempPath("odd-expected.pdf"), 2, 2);
    struct Case {
        const char* name;
        // Makes the target `out` in `folder`; false when this machine cannot.
        std::function<bool(const std::string& folder, const std::string& out)> make;
        bool force;
        int code;
        std::string err;  // "<out>" stands for the target's path
        // Checks what is left in the folder afterwards.
        std::function<void(const std::string& folder, const std::string& out)> check;
    };
    // Builds a check that the target is still a link with the given text, so the run wrote through
    // it instead of replacing it.
    const auto isLinkTo = [](const std::string& text) {
        return [text](const std::string&, const std::string& out) {
            EXPECT_TRUE(fs::is_symlink(out));
            EXPECT_EQ(fs::read_symlink(out).string(), text);
        };
    };
    // The "<out>" marker is replaced with the target path before comparing.
    const std::string exists =
        "<out>\nこのファイルは既に存在します。上書きするには --force を指定してください。\n";
    // A character device is written straight into: it stays a device and
    // no temporary file is made beside it.
    const auto staysDevice = [](const std::string& folder, const std::string&) {
        EXPECT_TRUE(fs::is_character_file(folder + "/null"));
    };
    // A device is written without --force and exits 0; FIFO, socket and folder are refused even
    // with --force and left as they were; a link to the source is refused; a link to an existing
    // file needs --force; a dangling link needs none, since nothing exists yet at its end.
    const Case cases[] = {
        {"a copy of the null device",
         [](auto&, const std::string& out) { return MakeNullDeviceCopy(out); }, false, 0, "",
         [](auto&, const std::string& out) { EXPECT_TRUE(fs::is_character_file(out)); }},
        {"a FIFO", [](auto&, const std::string& out) { return ::mkfifo(out.c_str(), 0644) == 0; },
         true, 1, kNotAFile, [](auto&, const std::string& out) { EXPECT_TRUE(fs::is_fifo(out)); }},
        {"a socket", [](auto&, const std::string& out) { return MakeSocketFile(out); }, true, 1,
         kNotAFile, [](auto&, const std::string& out) { EXPECT_TRUE(fs::is_socket(out)); }},
        {"a folder", [](auto&, const std::string& out) { return fs::create_directory(out); }, true,
         1, kNotAFile, [](auto&, const std::string& out) { EXPECT_TRUE(fs::is_empty(out)); }},
        {"a link to a device",
         [](const std::string& folder, const std::string& out) {
             // The link text "null" is relative, so it resolves to the device made in the same
             // folder.
             return MakeNullDeviceCopy(folder + "/null") && ::symlink("null", out.c_str()) == 0;
         },
         true, 0, "",
         [&](const std::string& folder, const std::string& out) {
             isLinkTo("null")(folder, out);
             staysDevice(folder, out);
         }},
        {"a link to the source",
         [&](auto&, const std::string& out) { return ::symlink(source.c_str(), out.c_str()) == 0; },
         true, 1, std::string(kInUse) + "出力先が入力ファイルそのものです。\n", isLinkTo(source)},
        {"a link to a file, without --force",
         [](const std::string& folder, const std::string& out) {
             FivePages().WriteTo(folder + "/file.pdf");
             return ::symlink("file.pdf", out.c_str()) == 0;
         },
         false, 1, exists,
         [](const std::string& folder, const std::string& out) {
             EXPECT_EQ(fs::read_symlink(out).string(), "file.pdf");
             EXPECT_EQ(ReadFileBytes(folder + "/file.pdf"), FivePages().Build());
         }},
        {"a link to a file",
         [](const std::string& folder, const std::string& out) {
             FivePages().WriteTo(folder + "/file.pdf");
             return ::symlink("file.pdf", out.c_str()) == 0;
         },
         true, 0, "",
         [&](const std::string& folder, const std::string& out) {
             // The file behind the link gets the same bytes a plain output gets, and the folder
             // holds only that file and the link.
             EXPECT_EQ(fs::read_symlink(out).string(), "file.pdf");
             EXPECT_EQ(ReadFileBytes(folder + "/file.pdf"), written);
             EXPECT_EQ(Entries(folder), (std::vector<std::string>{"file.pdf", "out.pdf"}));
         }},
        {"a dangling link, without --force",
         [](auto&, const std::string& out) { return ::symlink("new.pdf", out.c_str()) == 0; },
         false, 0, "",
         [&](const std::string& folder, const std::string& out) {
             // Writing through the dangling link creates new.pdf at its end.
             EXPECT_EQ(fs::read_symlink(out).string(), "new.pdf");
             EXPECT_EQ(ReadFileBytes(folder + "/new.pdf"), written);
             EXPECT_EQ(Entries(folder), (std::vector<std::string>{"new.pdf", "out.pdf"}));
         }},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps one case's leftovers out of the next.
        const std::string folder = MakeFolder("odd-targets");
        // The machine's own devices are never offered: a fault here would
        // replace them.
        const std::string out = folder + "/out.pdf";
        // Cases this machine cannot set up are reported on stdout and skipped rather than failed.
        if (!c.make(folder, out)) {
            std::cout << "not checked here: " << c.name << '\n';
            continue;
        }
        std::string err;
        const int code = RunGuarded(
            "delete " + Quote(source) + " 2 -o " + Quote(out) + (c.force ? " --force" : ""), &err);
        EXPECT_EQ(code, c.code) << c.name << ": " << err;
        std::string expected = c.err;
        // Only the first "<out>" is replaced; 5 is that marker's length.
        if (const auto at = expected.find("<out>"); at != std::string::npos)
            expected.replace(at, 5, out);
        EXPECT_EQ(err, CliSaid(expected)) << c.name;
        c.check(folder, out);
        // No case may leave a temporary file, refused ones included.
        EXPECT_TRUE(TemporaryFiles(folder).empty()) << c.name;
    }
    // The source is never changed, even when the output is a link to it.
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
}

TEST(SourceFiles, WhatIsNoFileIsRefusedWithoutWaiting) {
    const std::string folder = MakeFolder("odd-sources");
    const std::string fifo = folder + "/fifo.pdf";
    const std::string socket = folder + "/socket.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_TRUE(MakeSocketFile(socket));
    const std::string out = folder + "/out.pdf";
    // The folder itself and /dev/null join the FIFO and socket as sources; opening a FIFO for
    // reading blocks until a writer appears, so a run that waited would end with RunGuarded's 124
    // instead of the expected 1.
    for (const std::string& path : {fifo, socket, folder, std::string("/dev/null")}) {
        const std::string expected = std::string(kDamagedLine) + "ファイル " + path +
                                     " を開けません。通常のファイルではありません。\n";
        // Both the info and the delete command must refuse each source with the same message.
        for (const std::string& args :
             {"info " + Quote(path), "delete " + Quote(path) + " 1 -o " + Quote(out)}) {
            std::string err;
            EXPECT_EQ(RunGuarded(args, &err), 1) << args;
            EXPECT_EQ(err, CliSaid(expected)) << args;
        }
    }
    // None of the refused runs creates the output.
    EXPECT_FALSE(fs::exists(out));
}

// A source whose output is larger than `bytes`.
std::string LargeSource(const std::string& path, std::size_t bytes) {
    // Object 9 holds a stream of `bytes` 'x' characters with a matching /Length; with 200000 bytes
    // it exceeds the 64k file systems mounted below.
    PdfFixture pdf = FivePages();
    const std::string data(bytes, 'x');
    pdf.Object(9, "<</Length " + std::to_string(bytes) + ">>\nstream\n" + data + "\nendstream");
    return pdf.WriteTo(path);
}

// True when this process may mount a file system in a mount namespace of
// its own, which the full and read-only disks below need.
bool CanMountPrivately() {
    // The probe mount exists only in the namespace of that one sh, so nothing stays mounted once
    // it exits.
    return RunCommand("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs " +
                      Quote(MakeFolder("mount-probe")) + "' 2>/dev/null") == 0;
}

TEST(WriteErrors, FullAndReadOnlyDisksGiveTheirCause) {
    if (!CanMountPrivately()) GTEST_SKIP() << "no private mounts here";
    const std::string source = LargeSource(TempPath("large-source.pdf"), 200000);
    struct Case {
        const char* name;
        const char* options;  // of the small file system mounted on the output's folder
        std::string err;
        const char* left;  // what the folder holds afterwards, as `ls -A` lists it
    };
    // Lies inside the disk folder that each case recreates and mounts over.
    const std::string target = TempPath("disk/out.pdf");
    // A full disk leaves out.pdf still holding "earlier", printed by ls and then cat with no
    // newline after it; the read-only case leaves the folder empty because the earlier file is
    // removed before the remount.
    const Case cases[] = {
        {"full disk", "size=64k",
         "ストリーム書き込みエラー。ディスクの空き容量が不足しています。\n", "out.pdf\nearlier"},
        {"read-only file system", "ro,size=64k",
         "ファイル " + target +
             " を作成できません。読み取り専用のファイル システムには書き込めません。\n",
         ""},
    };
    for (const Case& c : cases) {
        // The tmpfs lives only in the unshare namespace, so mounting, the run, ls and cat all
        // happen in one script inside it.
        const std::string folder = MakeFolder("disk");
        const std::string errPath = TempPath("disk-stderr.txt");
        // The earlier file is made before a read-only remount.
        const std::string script = "mount -t tmpfs -o size=64k tmpfs " + Quote(folder) +
                                   " && printf earlier > " + Quote(target) +
                                   (std::string(c.options).rfind("ro", 0) == 0
                                        ? " && rm " + Quote(target) + " && mount -o remount," +
                                              c.options + " " + Quote(folder)
                                        : std::string()) +
                                   " && { timeout 60 " + Quote(CliPath()) + " delete " +
                                   Quote(source) + " 2 -o " + Quote(target) + " --force 2>" +
                                   Quote(errPath) + "; echo $?; ls -A " + Quote(folder) + "; cat " +
                                   Quote(target) + " 2>/dev/null; }";
        std::string out;
        // The prefix test on the options picks the remount branch only for read-only cases; the
        // script prints the exit status, then ls -A, then the target's contents.
        RunCommand("unshare -m sh -c " + Quote(script), &out);
        // Each case must end with status 1, the folder's remains following it.
        EXPECT_EQ(out, "1\n" + std::string(c.left)) << c.name;
        EXPECT_EQ(ReadFileBytes(errPath), CliSaid(c.err)) << c.name;
    }
}

TEST(WriteErrors, DeniedAndMissingFoldersGiveTheirCause) {
    const std::string source = FivePages().WriteTo(TempPath("denied-source.pdf"));
    // Mode 0555 lets the folder be listed and entered but not written.
    const std::string denied = MakeFolder("denied");
    ::chmod(denied.c_str(), 0555);
    // Root passes permission bits unless it gives up that privilege.
    std::string asUser =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    std::vector<std::pair<std::string, std::string>> cases = {
        {TempPath("no-such-folder/out.pdf"), "保存先のフォルダーが見つかりません。"},
    };
    // The probe runs true under setpriv; when that fails, the denied case is skipped and asUser
    // cleared so the missing-folder case still runs directly.
    if (asUser.empty() || RunCommand(asUser + "true 2>/dev/null") == 0) {
        cases.emplace_back(denied + "/out.pdf", "アクセスが拒否されました。");
    } else {
        std::cout << "not checked here: a folder root may not write to\n";
        asUser.clear();
    }
    for (const auto& [target, cause] : cases) {
        const std::string errPath = TempPath("denied-stderr.txt");
        EXPECT_EQ(RunCommand(asUser + Quote(CliPath()) + " delete " + Quote(source) + " 2 -o " +
                             Quote(target) + " 2>" + Quote(errPath)),
                  1)
            << target;
        EXPECT_EQ(ReadFileBytes(errPath),
                  CliSaid("ファイル " + target + " を作成できません。" + cause + "\n"));
    }
    // The denied folder stays empty.
    EXPECT_TRUE(Entries(denied).empty());
}

TEST(KilledRun, LeavesNoFileBehind) {
    const std::string folder = MakeFolder("killed");
    const std::string source = LongSource(folder + "/source.pdf");
    const std::string out = folder + "/out.pdf";
    // An existing output, so --force is needed and its earlier bytes must survive the kill.
    FivePages().WriteTo(out);
    const std::string earlier = ReadFileBytes(out);
    const std::string cli = CliPath();
    // The child execs the command line program; _exit ends a failed exec without running atexit
    // handlers or flushing stdio buffers copied from the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(cli.c_str(), cli.c_str(), "delete", source.c_str(), "2", "-o", out.c_str(),
                "--force", "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls every 200 microseconds for up to 30 seconds until IsWritingInto reports the child
    // writing, then sends SIGKILL either way; that signal cannot be caught, so the program gets no
    // chance to tidy up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsWritingInto(child, folder, source) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A run that finished before the kill exited normally and says nothing about an interrupted
    // write.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    // Only the source and the untouched earlier output may remain.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"out.pdf", "source.pdf"}));
    EXPECT_EQ(ReadFileBytes(out), earlier);
}

}  // namespace
