// Shortcut resolution: real links made by Windows, links written here that
// point into the test's own folder, and damaged input.

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "LinkWriter.h"
#include "PdfFixture.h"
#include "platform/CodePage.h"
#include "ui/m_Link.h"

namespace fs = std::filesystem;

namespace {

// Creates the folder under TempPath if it is missing and returns its path; create_directories
// leaves an existing folder as it is, so a second run reuses it with whatever files it already
// holds.
std::string Folder(const std::string& name) {
    const std::string path = TempPath(name);
    fs::create_directories(path);
    return path;
}

// The target that lnkinfo reports for `file` in the manifest ("Local path"
// or "Network path"), empty when the manifest has none.
std::string ManifestTarget(const std::string& file, const std::string& kind) {
    std::ifstream manifest(CorpusDir() + "/lnk/MANIFEST.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        // rfind with position 0 tests for a prefix; requiring the tab after the name keeps "a.lnk"
        // from matching a line for "a.lnk.bak".
        if (line.rfind(file + "\t", 0) != 0) continue;
        const std::string key = kind + ": ";
        const auto start = line.find(key);
        // Only the first line for the file counts: if that line lacks the key, empty text is
        // returned and later lines are not searched.
        if (start == std::string::npos) return {};
        const auto begin = start + key.size();
        // The value ends at the first ';' or '[' after the key; when neither follows, end is npos
        // and substr takes the rest of the line. Spaces left before the separator are trimmed just
        // below.
        const auto end = line.find_first_of(";[", begin);
        std::string value = line.substr(begin, end - begin);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    return {};
}

// lnkinfo read the ANSI strings as windows-1252; we read them as the local
// code page. The same bytes, seen our way.
std::string As1252BytesReadLocally(const std::string& utf8) {
    // Turns the manifest's UTF-8 text back into windows-1252 bytes, then decodes those bytes with
    // LocalToUtf8, which is what the resolver does with the link's ANSI bytes. Both sides then
    // decode the same bytes the same way.
    iconv_t cd = ::iconv_open("WINDOWS-1252", "UTF-8");
    std::string in = utf8;
    // Each character becomes at most one windows-1252 byte and each UTF-8 character takes at least
    // one byte, so a buffer twice the input size has room to spare.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    ::iconv(cd, &src, &inLeft, &dst, &outLeft);
    ::iconv_close(cd);
    // outLeft is the unused tail of the buffer; cutting it off keeps only the converted bytes.
    out.resize(out.size() - outLeft);
    return LocalToUtf8(out);
}

// Fills only the local base path and the common path suffix; every other LinkInfoSpec field keeps
// its default. With the default empty suffix the whole target sits in localBase.
LinkInfoSpec Info(std::string localBase, std::string suffix = "") {
    LinkInfoSpec info;
    info.localBase = std::move(localBase);
    info.suffix = std::move(suffix);
    return info;
}

std::string CopyCorpusLink(const std::string& name, const std::string& folder) {
    const std::string target = folder + "/" + name;
    // Overwrites any earlier copy. The copy's folder is what the link's relative path is resolved
    // against, so each test picks the folder to match the layout it builds.
    fs::copy_file(CorpusDir() + "/lnk/" + name, target, fs::copy_options::overwrite_existing);
    return target;
}

}  // namespace

// The extension starts at the last dot of the final name part: '/', '\\' and ':' all end it, so
// "/x.lnk/file", "C:\\x.lnk\\file" and "drive.lnk:stream" have none. A leading dot counts
// (".hidden"), and a trailing dot gives ".".
TEST(ExtractFileExt, FollowsTheLastDotOfTheName) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"/docs/a.pdf", ".pdf"}, {"/docs/A.LNK", ".LNK"},  {"noext", ""},
        {"/x.lnk/file", ""},     {"C:\\x.lnk\\file", ""},  {"C:\\docs\\a.pdf", ".pdf"},
        {"a.b.lnk", ".lnk"},     {"drive.lnk:stream", ""}, {"/docs/.hidden", ".hidden"},
        {"/dir.d/name", ""},     {"trailing.", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    // HasFileExt ignores case (".Pdf" matches ".pdf") but needs the whole extension: ".pdfx"
    // fails, and so does a dot in a folder name.
    EXPECT_TRUE(HasFileExt("/a/B.Pdf", ".pdf"));
    EXPECT_FALSE(HasFileExt("/a/B.pdfx", ".pdf"));
    EXPECT_FALSE(HasFileExt("/a.pdf/b", ".pdf"));
}

TEST(ResolveShortcut, ReturnsOtherNamesUnchanged) {
    // Nothing here ends in ".lnk", including the empty name and the Japanese path, so each comes
    // back exactly as given.
    for (const char* name : {"/docs/a.pdf", "noext", "/x.lnk/file", "C:\\x.lnk\\file",
                             "/docs/a.lnkx", "/日本語/資料.pdf", ""}) {
        EXPECT_EQ(ResolveShortcut(name), name);
    }
}

TEST(ReadShortcutTargets, ReadsTheTargetsOfRealWindowsLinks) {
    ASSERT_FALSE(CorpusDir().empty());
    const std::string folder = Folder("corpus-links");
    // Local and Network choose which manifest key holds the expected LinkInfo target; None expects
    // LinkInfo to be empty.
    enum Kind { Local, Network, None };
    const struct {
        const char* file;
        Kind kind;
        const char* relative;  // the expected relative target below the folder, if any
    } cases[] = {
        {"local-pdf-on-desktop-win10.lnk", Local,
         "../../../../../Desktop/Registry Explorer loaded hives 20160128080736.pdf"},
        // Both a local path and a network name: the local path wins.
        {"local-file-win7-with-network-name.lnk", Local, "Fatality.rdp"},
        {"network-share-pdf-unicode.lnk", Network, nullptr},
        {"network-share-file-xp.lnk", Network, nullptr},
        // No LinkInfo (forced off): only the relative path.
        {"envvar-and-relative-no-linkinfo-win7.lnk", None, "migwiz/migwiz.exe"},
        // Folders are no files to open.
        {"local-folder-win7-desktop.lnk", None, nullptr},
        {"local-folder-xp-ansi-accented.lnk", None, nullptr},
        {"network-share-folder-xp.lnk", None, nullptr},
        {"relative-path-only-2008.lnk", None, nullptr},
        // Shell items only: no file-system target.
        {"shell-items-only-my-computer-vista.lnk", None, nullptr},
        {"not-a-shortcut-recycle-bin-record.lnk", None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Every link is copied into the same folder, so each expected relative target is computed
        // from that folder.
        const std::string link = CopyCorpusLink(c.file, folder);
        const TShortcutTargets got = ReadShortcutTargets(link);
        if (c.kind == None) {
            EXPECT_EQ(got.LinkInfo, "");
        } else {
            const std::string reference =
                ManifestTarget(c.file, c.kind == Local ? "Local path" : "Network path");
            // Stops the run when the manifest has no entry, so an empty reference can never agree
            // with an empty result.
            ASSERT_FALSE(reference.empty());
            EXPECT_EQ(got.LinkInfo, As1252BytesReadLocally(reference));
        }
        // The relative target is the folder joined with the path and normalised lexically, e.g.
        // folder/"migwiz/migwiz.exe"; lexically_normal folds the ".." steps without touching the
        // disk.
        EXPECT_EQ(got.Relative,
                  c.relative ? (fs::path(folder) / c.relative).lexically_normal().string() : "");
        // None of these targets exists on this machine.
        EXPECT_EQ(ResolveShortcut(link), "");
    }
}

TEST(ResolveShortcut, FindsTheTargetOfAWindowsLinkThroughItsRelativePath) {
    // The link and its target copied from a Windows desktop, keeping their
    // places: the drive path in LinkInfo does not exist here.
    ASSERT_FALSE(CorpusDir().empty());
    const std::string root = Folder("copied-desktop");
    // The link's relative path "../../../../../Desktop/..." climbs from Recent through Office,
    // Microsoft, Roaming and AppData to Users/e, so the PDF must sit in Users/e/Desktop under the
    // same root.
    const std::string links = root + "/Users/e/AppData/Roaming/Microsoft/Office/Recent";
    fs::create_directories(links);
    fs::create_directories(root + "/Users/e/Desktop");
    const std::string pdf =
        root + "/Users/e/Desktop/Registry Explorer loaded hives 20160128080736.pdf";
    // A minimal PDF header; the target only has to exist for the relative path to be taken.
    std::ofstream(pdf) << "%PDF-1.4\n";
    const std::string link = CopyCorpusLink("local-pdf-on-desktop-win10.lnk", links);
    EXPECT_EQ(ResolveShortcut(link), pdf);

    // A shortcut beside its target.
    const std::string beside = Folder("copied-beside");
    // This link's relative path is just "Fatality.rdp", so a file of that name beside the link is
    // its target.
    std::ofstream(beside + "/Fatality.rdp") << "screen mode id:i:1\n";
    EXPECT_EQ(ResolveShortcut(CopyCorpusLink("local-file-win7-with-network-name.lnk", beside)),
              beside + "/Fatality.rdp");
}

TEST(ResolveShortcut, FollowsLinksWrittenIntoTheTestFolder) {
    const std::string dir = Folder("written");
    fs::create_directories(dir + "/links");
    fs::create_directories(dir + "/sub");
    const std::string japanese = dir + "/日本語の資料.pdf";
    // These are the targets the cases point at; names used below but absent here (x.pdf,
    // missing.pdf, gone.pdf) leave those cases without a file.
    for (const std::string name : {"a.pdf", "b.pdf", "日本語の資料.pdf", "café.pdf", "資料.pdf",
                                   "sub/c.pdf", "up.pdf", "d.pdf", "both.pdf", "rel-only.pdf"}) {
        std::ofstream(dir + "/" + name) << "%PDF-1.4\n";
    }

    struct Case {
        const char* what;
        LinkSpec spec;
        std::string link;
        std::string expected;
    };
    std::vector<Case> cases;
    // Cases are only collected here; the links are written in the final loop, after every target
    // file exists.
    auto add = [&](const char* what, LinkSpec spec, std::string link, std::string expected) {
        cases.push_back({what, std::move(spec), std::move(link), std::move(expected)});
    };
    {
        LinkSpec s;
        s.linkInfo = Info(dir + "/a.pdf");
        add("ANSI local base path", s, dir + "/a.lnk", dir + "/a.pdf");
    }
    {
        LinkSpec s;
        // The base "dir/" and the suffix "b.pdf" join into dir/b.pdf.
        s.linkInfo = Info(dir + "/", "b.pdf");
        add("base path and common suffix", s, dir + "/b.lnk", dir + "/b.pdf");
    }
    {
        LinkSpec s;
        s.idList = true;
        // The base path is stored in the local code page through Utf8ToLocal, and an ID list comes
        // first; the relative path names no file, so only the LinkInfo path can give the Japanese
        // target.
        s.linkInfo = Info(Utf8ToLocal(japanese));
        s.relativePath = u".\\ignored.pdf";
        add("CP932 base path after an ID list", s, dir + "/ja.LNK", japanese);
    }
    {
        // The ANSI form cannot hold the accent; the Unicode form wins.
        LinkSpec s;
        // The ANSI base "caf?.pdf" names no file, so the expected café.pdf can only come from the
        // Unicode base path.
        s.linkInfo = Info(dir + "/caf?.pdf");
        s.linkInfo->localBaseUnicode = Widen(dir) + u"/caf\u00e9.pdf";
        add("Unicode base path preferred", s, dir + "/u.lnk", dir + "/café.pdf");
    }
    {
        LinkSpec s;
        // The ANSI suffix x.pdf has no file; the Unicode base and Unicode suffix together give the
        // expected 資料.pdf.
        s.linkInfo = Info(dir + "/", "x.pdf");
        s.linkInfo->localBaseUnicode = Widen(dir + "/");
        s.linkInfo->suffixUnicode = u"\u8cc7\u6599.pdf";
        add("Unicode suffix", s, dir + "/us.lnk", dir + "/資料.pdf");
    }
    {
        LinkSpec s;
        s.name = u"a description";
        // Backslashes in the relative path are read as separators, and the path is taken from the
        // link's own folder, giving dir/sub/c.pdf.
        s.relativePath = u".\\sub\\c.pdf";
        add("Unicode relative path after a name", s, dir + "/rel.lnk", dir + "/sub/c.pdf");
    }
    {
        LinkSpec s;
        s.unicodeStrings = false;
        s.relativePath = u"..\\up.pdf";
        add("ANSI relative path upwards", s, dir + "/links/up.lnk", dir + "/up.pdf");
    }
    {
        LinkSpec s;
        // The drive path is given but the link is written without LinkInfo; the relative path
        // d.pdf, beside the link, is the result.
        s.linkInfo = Info("C:\\elsewhere\\d.pdf");
        s.forceNoLinkInfo = true;
        s.relativePath = u"d.pdf";
        add("LinkInfo forced off", s, dir + "/force.lnk", dir + "/d.pdf");
    }
    {
        LinkSpec s;
        // With no local base, only a network name and a suffix, no local path can be formed and
        // the result is empty.
        s.linkInfo = Info("", "docs\\e.pdf");
        s.linkInfo->hasLocalBase = false;
        s.linkInfo->netName = "\\\\server\\share";
        add("network share: no such path here", s, dir + "/net.lnk", "");
    }
    {
        LinkSpec s;
        s.linkInfo = Info(dir + "/missing.pdf");
        add("a missing target and no relative path", s, dir + "/missing.lnk", "");
    }
    {
        LinkSpec s;
        // The drive path cannot exist on this machine, so the relative path beside the link gives
        // the target.
        s.linkInfo = Info("C:\\Users\\u\\Desktop\\rel-only.pdf");
        s.relativePath = u".\\rel-only.pdf";
        add("a Windows drive path: the relative path", s, dir + "/win.lnk", dir + "/rel-only.pdf");
    }
    {
        LinkSpec s;
        // Both targets exist and the LinkInfo path is returned, so LinkInfo is tried before the
        // relative path.
        s.linkInfo = Info(dir + "/both.pdf");
        s.relativePath = u".\\rel-only.pdf";
        add("both exist: LinkInfo first", s, dir + "/both.lnk", dir + "/both.pdf");
    }
    {
        LinkSpec s;
        s.linkInfo = Info("C:\\gone.pdf");
        s.relativePath = u".\\gone.pdf";
        add("neither exists", s, dir + "/gone.lnk", "");
    }
    {
        LinkSpec s;
        // 0x10 is the directory bit of Windows file attributes; with it set, the expected result
        // is empty.
        s.attributes = 0x10;
        s.linkInfo = Info(dir + "/f.pdf");
        add("folder by attribute", s, dir + "/folder1.lnk", "");
    }
    {
        LinkSpec s;
        s.attributes = 0;
        // The attribute is cleared but the LinkInfo path is the existing folder dir/sub; the
        // result is still empty, so an existing directory is refused on its own.
        s.linkInfo = Info(dir + "/sub");
        add("existing folder without attribute", s, dir + "/folder2.lnk", "");
    }
    {
        LinkSpec s;
        // An ID list alone carries no file-system path, so nothing resolves.
        s.idList = true;
        add("shell items only", s, dir + "/items.lnk", "");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLink(c.link, c.spec);
        EXPECT_EQ(ResolveShortcut(c.link), c.expected);
    }
}

TEST(ResolveShortcut, GivesEmptyTextForAnythingThatIsNoReadableLink) {
    // Each of these is refused with empty text: a missing file, a folder named .lnk, a FIFO and
    // plain text.
    const std::string dir = Folder("broken");
    EXPECT_EQ(ResolveShortcut(dir + "/absent.lnk"), "");
    fs::create_directories(dir + "/folder.lnk");
    EXPECT_EQ(ResolveShortcut(dir + "/folder.lnk"), "");
    // A FIFO must not block the window.
    ASSERT_EQ(::mkfifo((dir + "/pipe.lnk").c_str(), 0600), 0);
    EXPECT_EQ(ResolveShortcut(dir + "/pipe.lnk"), "");
    {
        std::ofstream(dir + "/text.lnk") << "just some text, not a shell link at all\n";
        EXPECT_EQ(ResolveShortcut(dir + "/text.lnk"), "");
    }

    // Every cut of a link whose last structure holds the target.
    LinkSpec spec;
    spec.idList = true;
    spec.linkInfo = Info(dir + "/", "t.pdf");
    auto bytes = BuildLink(spec);
    // With an ID list and LinkInfo but no strings, LinkInfo is the last structure; dropping the
    // 4-byte terminal block makes the file end right where LinkInfo ends.
    bytes.resize(bytes.size() - 4);  // without the terminal block
    std::ofstream(dir + "/t.pdf") << "%PDF-1.4\n";
    // The comma operator writes the bytes before resolving; the whole link must resolve, so every
    // failure in the loop below comes from the cut alone.
    ASSERT_EQ((WriteBytes(dir + "/whole.lnk", bytes), ResolveShortcut(dir + "/whole.lnk")),
              dir + "/t.pdf");
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Every prefix from 0 up to one byte short of the whole must give empty text: any cut
        // loses part of the target.
        WriteBytes(dir + "/cut.lnk", {bytes.begin(), bytes.begin() + static_cast<long>(size)});
        EXPECT_EQ(ResolveShortcut(dir + "/cut.lnk"), "") << "cut at " << size;
    }

    // Damaged sizes and offsets, and random damage, never raise or crash.
    std::mt19937 random(20240607);
    for (int round = 0; round < 3000; ++round) {
        auto damaged = bytes;
        // random() % 4 is 0 to 3, so each round changes 1 to 4 bytes.
        const int hits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < hits; ++i) {
            // Offsets run from 0x4C to the end, so the first 0x4C bytes stay as written.
            const std::size_t at = 0x4C + random() % (damaged.size() - 0x4C);
            damaged[at] = static_cast<std::uint8_t>(random());
        }
        WriteBytes(dir + "/damaged.lnk", damaged);
        // Only the absence of an exception is checked; the returned text may be anything.
        EXPECT_NO_THROW(ResolveShortcut(dir + "/damaged.lnk"));
    }
}
