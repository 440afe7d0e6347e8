// Deleting a page of password-protected files, checked with tools nobody
// here wrote: qpdf encrypts the sources; qpdf --check, qpdf
// --show-encryption and pdftotext read the outputs. The output keeps the
// source's protection (passwords, method, permissions, clear metadata) or,
// with --decrypt and the owner password, drops it. Damaged encryption
// information is refused with a message, never a crash.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

constexpr int kPages = 5;
constexpr int kDeleted = 3;
const std::string kXmp =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "</x:xmpmeta><?xpacket end=\"w\"?>";

// 秘密 as UTF-8 (what the tool is given) and as CP932 (what an older
// Japanese program encrypted with).
const std::string kSecretUtf8 = "\xe7\xa7\x98\xe5\xaf\x86";
const std::string kSecretCp932 = "\x94\xe9\x96\xa7";

// "Title 題名" in UTF-16BE.
const std::string kTitleUtf16 = "FEFF005400690074006C00650020984C540D";

const std::string kWrongPassword = "パスワードが違います。";
const std::string kPasswordNeeded = "このファイルはパスワードで保護されています。";
const std::string kDeleteNotPermitted = "このファイルはページの削除が許可されていません。";
const std::string kDecryptNeedsOwner = "保護を解除して保存するには、所有者パスワード";
const std::string kDamaged = "※このファイルの暗号化の情報が壊れているので開けません。";
const std::string kUnsupported = "※このファイルは暗号化されているので対応できません。";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HaveCheckers() {
    return RunCommand("qpdf --version >/dev/null 2>&1") == 0 &&
           RunCommand("pdftotext -v >/dev/null 2>&1") == 0;
}

std::string Content(int page) {
    return "BT /F1 20 Tf 72 700 Td (Page " + std::to_string(page) + " of the source) Tj ET";
}

// Five pages, page n drawing "Page n of the source", with XMP metadata
// left uncompressed so that whether it is encrypted shows in the bytes, and
// a title, a string that is encrypted with its object's key.
const std::string& PlainSource() {
    static const std::string path = [] {
        PdfFixture pdf;
        std::string kids;
        for (int n = 1; n <= kPages; ++n) kids += std::to_string(2 + n) + " 0 R ";
        pdf.Version("1.7")
            .Object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 20 0 R>>")
            .Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages) +
                           "/MediaBox[0 0 612 792]>>")
            .Object(20, "<</Type/Metadata/Subtype/XML/Length " + std::to_string(kXmp.size()) +
                            ">>\nstream\n" + kXmp + "\nendstream")
            .Object(9, "<</Title<" + kTitleUtf16 + ">>>")
            .Object(30, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
            .Trailer("/Size 46 /Root 1 0 R /Info 9 0 R");
        for (int n = 1; n <= kPages; ++n) {
            const std::string content = Content(n);
            pdf.Object(2 + n,
                       "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 30 0 R>>>>"
                       "/Contents " +
                           std::to_string(40 + n) + " 0 R>>")
                .Object(40 + n, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" +
                                    content + "\nendstream");
        }
        return pdf.WriteTo(TempPath("plain.pdf"));
    }();
    return path;
}

// `qpdf --encrypt USER OWNER OPTIONS --` of the plain source, streams left
// uncompressed and outside object streams so that they can be edited; the
// identifier and AES vectors fixed so that the file is the same each run.
std::string Encrypt(const std::string& name, const std::string& user, const std::string& owner,
                    const std::string& options) {
    const std::string path = TempPath(name + ".pdf");
    std::string report;
    const int code = RunCommand(
        "qpdf --allow-weak-crypto --static-id --static-aes-iv --compress-streams=n "
        "--object-streams=disable --password-mode=bytes --encrypt " +
            Quote(user) + " " + Quote(owner) + " " + options + " -- " + Quote(PlainSource()) + " " +
            Quote(path) + " 2>&1",
        &report);
    EXPECT_EQ(code, 0) << name << ": " << report;
    return path;
}

// A file holding `password` on its first line.
std::string PasswordFile(const std::string& name, const std::string& password) {
    const std::string path = TempPath(name + ".password");
    RunCommand("printf '%s\\n' " + Quote(password) + " > " + Quote(path));
    return path;
}

std::string ShowEncryption(const std::string& path, const std::string& password) {
    std::string report;
    RunCommand("qpdf --password-mode=bytes --password=" + Quote(password) + " --show-encryption " +
                   Quote(path) + " 2>&1",
               &report);
    return report;
}

// What qpdf says of the handler beyond --show-encryption: V and the key
// length, one line each.
std::string EncryptionParameters(const std::string& path, const std::string& password) {
    std::string report;
    RunCommand("qpdf --password-mode=bytes --password=" + Quote(password) +
                   " --json --json-key=encrypt " + Quote(path) +
                   " | python3 -c \"import json,sys; p=json.load(sys.stdin)['encrypt']"
                   "['parameters']; print('V', p['V']); print('bits', p['bits'])\" 2>&1",
               &report);
    return report;
}

std::string Text(const std::string& path, const std::string& ownerPassword) {
    std::string text;
    RunCommand("pdftotext -q -opw " + Quote(ownerPassword) + " " + Quote(path) + " - 2>/dev/null",
               &text);
    return text;
}

// The source's text with page `page` left out (pdftotext ends each page
// with a form feed).
std::string TextWithout(const std::string& text, int page) {
    std::string kept;
    int n = 1;
    for (std::size_t start = 0; start < text.size(); ++n) {
        std::size_t end = text.find('\f', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (n != page) kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

// The title as pdfinfo reads it.
std::string Title(const std::string& path, const std::string& ownerPassword) {
    std::string info;
    RunCommand("pdfinfo -opw " + Quote(ownerPassword) + " " + Quote(path) +
                   " 2>/dev/null | grep '^Title:'",
               &info);
    return info;
}

int QpdfCheck(const std::string& path, const std::string& password, std::string* report) {
    return RunCommand("qpdf --password-mode=bytes --password=" + Quote(password) + " --check " +
                          Quote(path) + " 2>&1",
                      report);
}

// `delete SOURCE 3 -o OUTPUT` with the password from a file, from standard
// input, or none.
enum class TGiven { File, StandardInput, None };

TCliRun Delete(const std::string& source, const std::string& output, TGiven given,
               const std::string& password, const std::string& extra = "") {
    std::string args = "delete " + Quote(source) + " " + std::to_string(kDeleted) + " -o " +
                       Quote(output) + " --force --quiet " + extra;
    const std::string file = PasswordFile("given", password);
    if (given == TGiven::File) args += " --password-file " + Quote(file);
    if (given != TGiven::StandardInput) return RunCli(args);
    // RunCli gives the program no standard input.
    const std::string errPath = TempPath("stderr.txt");
    TCliRun result;
    result.code =
        RunCommand(CliPath() + " " + args + " --password-file - < " + Quote(file) + " 2>" + errPath,
                   &result.out);
    result.err = ReadFileBytes(errPath);
    return result;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(EncryptedFile, OutputKeepsTheProtectionAndTheKeptText) {
    if (!HaveCheckers()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
    const std::string expected = TextWithout(Text(PlainSource(), ""), kDeleted);
    ASSERT_TRUE(Contains(expected, "Page 4 of the source")) << expected;
    ASSERT_FALSE(Contains(expected, "Page 3 of the source")) << expected;
    const std::string title = Title(PlainSource(), "");
    ASSERT_TRUE(Contains(title, "Title 題名")) << title;

    const std::string restrict = "--print=none --modify=none --extract=n --assemble=n";
    struct Case {
        const char* name;
        std::string user, owner;  // the bytes qpdf encrypts with
        std::string options;      // qpdf's key length and options
        TGiven given;
        std::string password;  // what the tool is given, as UTF-8
        bool clearMetadata;
    };
    const Case cases[] = {
        {"r2", "u", "o", "40", TGiven::File, "u", false},
        {"r3", "u", "o", "128 --use-aes=n", TGiven::File, "o", false},
        {"r4-rc4", "u", "o", "128 --use-aes=n --force-V4", TGiven::File, "u", false},
        {"r4-aes", "u", "o", "128 --use-aes=y", TGiven::File, "u", false},
        {"r6", "u", "o", "256", TGiven::StandardInput, "u", false},
        {"r6-by-owner", "u", "o", "256", TGiven::File, "o", false},
        // No user password: the file opens without one.
        {"r4-owner-only", "", "o", "128 --use-aes=y", TGiven::None, "", false},
        {"r6-owner-only", "", "o", "256", TGiven::File, "o", false},
        {"r4-clear-metadata", "u", "o", "128 --use-aes=y --cleartext-metadata", TGiven::File, "u",
         true},
        {"r6-clear-metadata", "u", "o", "256 --cleartext-metadata", TGiven::File, "u", true},
        // Deleting pages is not permitted: the owner password allows it.
        {"r3-restricted", "u", "o", "128 --use-aes=n " + restrict, TGiven::File, "o", false},
        {"r6-restricted", "u", "o", "256 " + restrict, TGiven::File, "o", false},
        // Revisions 2 to 4 take the bytes of the code page the password was
        // typed in; 6 takes UTF-8.
        {"r4-japanese", kSecretCp932, "o", "128 --use-aes=y", TGiven::File, kSecretUtf8, false},
        {"r6-japanese", kSecretUtf8, "o", "256", TGiven::File, kSecretUtf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Encrypt(c.name, c.user, c.owner, c.options);
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        const TCliRun run = Delete(source, output, c.given, c.password);
        ASSERT_EQ(run.code, 0) << run.err;

        for (const std::string& password : {c.user, c.owner}) {
            std::string report;
            EXPECT_EQ(QpdfCheck(output, password, &report), 0) << report;
            // The same passwords open it in the same role, with the same
            // method and permissions.
            EXPECT_EQ(ShowEncryption(output, password), ShowEncryption(source, password));
        }
        EXPECT_EQ(EncryptionParameters(output, c.owner), EncryptionParameters(source, c.owner));
        EXPECT_EQ(Text(output, c.owner), expected);
        EXPECT_EQ(Title(output, c.owner), title);
        const std::string bytes = ReadFileBytes(output);
        EXPECT_EQ(Contains(bytes, "x:xmpmeta"), c.clearMetadata);
        EXPECT_FALSE(Contains(bytes, "of the source"));
    }
}

TEST(EncryptedFile, DecryptWithTheOwnerPasswordWritesAnUnprotectedFile) {
    if (!HaveCheckers()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
    const std::string expected = TextWithout(Text(PlainSource(), ""), kDeleted);
    const std::string title = Title(PlainSource(), "");
    struct Case {
        const char* name;
        std::string options;
    };
    const Case cases[] = {
        {"decrypt-r3", "128 --use-aes=n"},
        {"decrypt-r4", "128 --use-aes=y --cleartext-metadata"},
        {"decrypt-r6", "256 --print=none --modify=none --extract=n --assemble=n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Encrypt(c.name, "u", "o", c.options);
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        const TCliRun run = Delete(source, output, TGiven::File, "o", "--decrypt");
        ASSERT_EQ(run.code, 0) << run.err;
        std::string report;
        EXPECT_EQ(QpdfCheck(output, "", &report), 0) << report;
        EXPECT_TRUE(Contains(report, "File is not encrypted")) << report;
        EXPECT_EQ(Text(output, ""), expected);
        EXPECT_EQ(Title(output, ""), title);
        EXPECT_TRUE(Contains(ReadFileBytes(output), "x:xmpmeta"));
    }
}

TEST(EncryptedFile, WrongOrMissingPasswordsAreRefused) {
    if (!HaveCheckers()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
    const std::string restrict = "--print=none --modify=none --extract=n --assemble=n";
    struct Case {
        const char* name;
        std::string user, options;
        TGiven given;
        std::string password;
        std::string extra;
        std::string said;
    };
    const Case cases[] = {
        {"wrong-r2", "u", "40", TGiven::File, "x", "", kWrongPassword},
        {"wrong-r4", "u", "128 --use-aes=y", TGiven::File, "U", "", kWrongPassword},
        {"wrong-r6", "u", "256", TGiven::StandardInput, "uu", "", kWrongPassword},
        {"wrong-japanese", kSecretCp932, "128 --use-aes=y", TGiven::File, "秘蜜", "",
         kWrongPassword},
        {"missing", "u", "256", TGiven::None, "", "", kPasswordNeeded},
        {"restricted-by-user", "u", "256 " + restrict, TGiven::File, "u", "", kDeleteNotPermitted},
        {"decrypt-by-user", "u", "128 --use-aes=y", TGiven::File, "u", "--decrypt",
         kDecryptNeedsOwner},
        {"decrypt-without-user-password", "", "256", TGiven::None, "", "--decrypt",
         kDecryptNeedsOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Encrypt(c.name, c.user, "o", c.options);
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        const TCliRun run = Delete(source, output, c.given, c.password, c.extra);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        EXPECT_EQ(ReadFileBytes(output), "");
    }
}

// ---- Damaged encryption information -----------------------------------------

// Replaces the first `from` after `after` by `to`, padded with spaces to the
// same length so that every offset stays right.
std::string Edit(std::string bytes, const std::string& after, const std::string& from,
                 const std::string& to) {
    const std::size_t anchor = bytes.find(after);
    const std::size_t at = anchor == std::string::npos ? anchor : bytes.find(from, anchor);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_LE(to.size(), from.size());
    if (at == std::string::npos || to.size() > from.size()) return bytes;
    return bytes.replace(at, from.size(), to + std::string(from.size() - to.size(), ' '));
}

// The hexadecimal string after `key` in the encryption dictionary, cut to
// half its length.
std::string Truncate(const std::string& bytes, const std::string& key) {
    const std::size_t start = bytes.find(key + " <", bytes.find("/Filter /Standard"));
    if (start == std::string::npos) {
        ADD_FAILURE() << key;
        return bytes;
    }
    const std::size_t open = start + key.size() + 2;
    const std::string digits = bytes.substr(open, bytes.find('>', open) - open);
    return Edit(bytes, "/Filter /Standard", key + " <" + digits + ">",
                key + " <" + digits.substr(0, digits.size() / 2) + ">");
}

// The data of the first content stream ("<< /Length N >>"), as qpdf wrote it.
struct TStreamData {
    std::size_t lengthAt;  // of N
    std::size_t dataAt;
    std::size_t size;
};

TStreamData FirstContentStream(const std::string& bytes) {
    const std::string key = "<< /Length ";
    const std::size_t at = bytes.find(key);
    EXPECT_NE(at, std::string::npos);
    const std::size_t size = std::stoul(bytes.substr(at + key.size()));
    const std::size_t data = bytes.find("stream\n", at) + 7;
    return {at + key.size(), data, size};
}

// AES data cut short of a whole block, the length changed to match and the
// endobj moved back so that offsets stay right.
std::string NotWholeBlocks(std::string bytes) {
    const TStreamData stream = FirstContentStream(bytes);
    const std::string length = std::to_string(stream.size);
    const std::string shorter = std::to_string(stream.size - 4);
    EXPECT_EQ(length.size(), shorter.size());
    bytes.replace(stream.lengthAt, length.size(), shorter);
    bytes.erase(stream.dataAt + stream.size - 4, 4);
    const std::size_t end = bytes.find("endstream", stream.dataAt) + 9;
    bytes.insert(end, 4, ' ');
    return bytes;
}

// The last byte of the next-to-last AES block changed so that the last
// byte of the plain text becomes 0, never a valid padding. The padding was
// 16 - size % 16 times that number (the stream is uncompressed and its
// size known).
std::string WrongPadding(std::string bytes, std::size_t plainSize) {
    const TStreamData stream = FirstContentStream(bytes);
    const char padding = static_cast<char>(16 - plainSize % 16);
    bytes[stream.dataAt + stream.size - 17] ^= padding;
    return bytes;
}

TEST(EncryptedFile, DamagedEncryptionEndsWithAMessage) {
    if (!HaveCheckers()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
    const std::string r4 = ReadFileBytes(Encrypt("damaged-r4", "u", "o", "128 --use-aes=y"));
    const std::string r3 = ReadFileBytes(Encrypt("damaged-r3", "u", "o", "128 --use-aes=n"));
    const std::string r6 = ReadFileBytes(Encrypt("damaged-r6", "u", "o", "256"));
    const std::string dict = "/Filter /Standard";
    struct Case {
        const char* name;
        std::string bytes;
        std::string said;
    };
    const Case cases[] = {
        {"short-u-r4", Truncate(r4, "/U"), kDamaged},
        {"short-o-r4", Truncate(r4, "/O"), kDamaged},
        {"short-u-r6", Truncate(r6, "/U"), kDamaged},
        {"short-o-r6", Truncate(r6, "/O"), kDamaged},
        {"short-ue-r6", Truncate(r6, "/UE"), kDamaged},
        {"short-oe-r6", Truncate(r6, "/OE"), kDamaged},
        {"unknown-v", Edit(r4, dict, "/V 4", "/V 9"), kUnsupported},
        {"unknown-r", Edit(r4, dict, "/R 4", "/R 9"), kUnsupported},
        {"unknown-r-r6", Edit(r6, dict, "/R 6", "/R 8"), kUnsupported},
        {"unknown-cfm", Edit(r4, "/CF", "/AESV2", "/AESV9"), kUnsupported},
        {"no-id-r4", Edit(r4, "trailer", "/ID [", "/XD ["), kDamaged},
        {"no-id-r3", Edit(r3, "trailer", "/ID [", "/XD ["), kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = TempPath(std::string(c.name) + ".pdf");
        ASSERT_TRUE(WriteFile(source, c.bytes));
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        const TCliRun run = Delete(source, output, TGiven::File, "u");
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        EXPECT_EQ(ReadFileBytes(output), "");
    }
}

// AES data that cannot be decrypted, in the content stream of page 1: the
// run ends either with a message or with a file whose other pages are
// whole.
TEST(EncryptedFile, UndecryptableAesDataDoesNotStopTheRunUnannounced) {
    if (!HaveCheckers()) GTEST_SKIP() << "qpdf or pdftotext is not installed";
    struct Source {
        const char* name;
        std::string options;
    };
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const Source sources[] = {{"aes-r4", "128 --use-aes=y"}, {"aes-r6", "256"}};
    for (const Source& s : sources) {
        const std::string bytes = ReadFileBytes(Encrypt(s.name, "u", "o", s.options));
        const Damage damages[] = {{"not-whole-blocks", NotWholeBlocks(bytes)},
                                  {"wrong-padding", WrongPadding(bytes, Content(1).size())}};
        for (const Damage& d : damages) {
            const std::string name = std::string(s.name) + "-" + d.name;
            SCOPED_TRACE(name);
            const std::string source = TempPath(name + ".pdf");
            ASSERT_TRUE(WriteFile(source, d.bytes));
            const std::string output = TempPath(name + "-out.pdf");
            const TCliRun run = Delete(source, output, TGiven::File, "u");
            ASSERT_TRUE(run.code == 0 || run.code == 1) << run.code << "\n" << run.err;
            if (run.code == 1) {
                EXPECT_NE(run.err, "");
                continue;
            }
            const std::string text = Text(output, "o");
            for (int page : {2, 4, 5})
                EXPECT_TRUE(Contains(text, "Page " + std::to_string(page) + " of the source"))
                    << text;
            EXPECT_FALSE(Contains(text, "Page 3 of the source")) << text;
            std::string pages;
            RunCommand("qpdf --password=u --show-npages " + Quote(output) + " 2>&1", &pages);
            EXPECT_EQ(pages, "4\n");
        }
    }
}

}  // namespace
