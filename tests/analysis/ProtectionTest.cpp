// Password-protected files read through the one reading path: which
// password opens which file, and that strings, streams and object streams
// read as their plain text once it is open. The files are made with
// qpdf --encrypt from one small source.

#include <gtest/gtest.h>

#include <string>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "analysis/Security.h"

namespace {

// Four pages, each drawing its own text, and a title in the information.
std::string FourPages() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2,
                "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 200 200]"
                "/Resources<</Font<</F1 11 0 R>>>>>>");
    // Page n (0 to 3) is object 3 + n and draws its text from content stream 7 + n; /Length comes
    // from the text's size, so each stream's length is exact.
    for (int page = 0; page < 4; ++page) {
        const std::string text =
            "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(page + 1) + ") Tj ET";
        pdf.Object(3 + page,
                   "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(7 + page) + " 0 R>>")
            .Object(7 + page, "<</Length " + std::to_string(text.size()) + ">>\nstream\n" + text +
                                  "\nendstream");
    }
    // Objects 0 to 12 are in use, hence /Size 13; the trailer's /Info names object 12, whose title
    // the tests read back after decryption.
    pdf.Object(11, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
        .Object(12, "<</Title(Quarterly report)>>")
        .Trailer("/Size 13 /Root 1 0 R /Info 12 0 R");
    return pdf.WriteTo(TempPath("four-pages.pdf"));
}

// Builds the plain source once, in a function-local static, so every case encrypts the same
// four-page file; the paths are wrapped in single quotes for the shell, and with uncompressed
// stream data a decrypted content stream holds its text as written. A failed command is reported
// by EXPECT_EQ but the path is still returned, so the later load reports the failure too.
std::string Encrypted(const std::string& name, const std::string& options) {
    static const std::string source = FourPages();
    const std::string path = TempPath(name + ".pdf");
    const std::string command = "qpdf --allow-weak-crypto --stream-data=uncompress " + options +
                                " '" + source + "' '" + path + "'";
    EXPECT_EQ(RunCommand(command), 0) << command;
    return path;
}

// The decrypted text of object n's stream.
std::string StreamText(TPDFAnalyst& analyst, std::int32_t n) {
    // Reads DataLength raw bytes from DataStart through the analyst's own stream and decrypts them
    // in place for that object; the stream's position is left after the data, not restored.
    const TParsedObject object = analyst.ParseObject(n);
    std::string data(static_cast<std::size_t>(object.DataLength), '\0');
    analyst.Stream()->SetPosition(object.DataStart);
    analyst.Stream()->ReadBuffer(data.data(), data.size());
    analyst.DecryptStreamData(object, data);
    return data;
}

// When the information object is not found, or has no /Title, the title is ""; DecodeStringBytes
// turns the decrypted literal or hex string into its bytes.
std::string Title(TPDFAnalyst& analyst) {
    const TParsedRef info = analyst.ReadParsedObject(analyst.InfoID());
    const TPdfValue* title = info->Found ? info->Value.Find("/Title") : nullptr;
    return title != nullptr ? DecodeStringBytes(title->Text) : "";
}

TEST(Protection, OpensWithEitherPasswordAndReadsPlainText) {
    struct Case {
        const char* name;
        const char* options;
        const char* password;  // nullptr: opens without one
        bool owner;
        const char* method;
    };
    // A null password marks files whose user password is empty: they open unlocked at load. The
    // owner flag is true only in the cases unlocked with "o".
    const Case cases[] = {
        {"r2", "--encrypt u o 40 --", "u", false, "RC4 40-bit (R2)"},
        {"r3", "--encrypt u o 128 --use-aes=n --", "o", true, "RC4 128-bit (R3)"},
        {"r4-rc4", "--encrypt u o 128 --use-aes=n --force-V4 --", "u", false, "RC4 128-bit (R4)"},
        {"r4-aes", "--encrypt u o 128 --use-aes=y --", "o", true, "AES-128 (R4)"},
        {"r4-aes-packed", "--object-streams=generate --encrypt u o 128 --use-aes=y --", "u", false,
         "AES-128 (R4)"},
        {"r5", "--encrypt u o 256 --force-R5 --", "u", false, "AES-256 (R5)"},
        {"r6", "--encrypt u o 256 --", "o", true, "AES-256 (R6)"},
        {"r6-packed", "--object-streams=generate --encrypt u o 256 --", "u", false, "AES-256 (R6)"},
        {"r6-owner-only", "--encrypt '' o 256 --", nullptr, false, "AES-256 (R6)"},
        {"r4-owner-only-metadata", "--encrypt '' o 128 --use-aes=y --cleartext-metadata --",
         nullptr, false, "AES-128 (R4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(Encrypted(c.name, c.options));
        ASSERT_TRUE(analyst.Encrypted());
        ASSERT_TRUE(analyst.EncryptionRefusal().empty()) << analyst.EncryptionRefusal();
        ASSERT_NE(analyst.Security(), nullptr);
        EXPECT_EQ(analyst.Security()->MethodName(), c.method);
        // While locked, the page tree is not read, so PageCount is -1, and a wrong password leaves
        // the file locked.
        if (c.password != nullptr) {
            EXPECT_TRUE(analyst.Locked());
            EXPECT_EQ(analyst.PageCount(), -1);
            EXPECT_FALSE(analyst.Unlock("wrong"));
            EXPECT_TRUE(analyst.Locked());
            ASSERT_TRUE(analyst.Unlock(c.password));
        }
        EXPECT_FALSE(analyst.Locked());
        EXPECT_EQ(analyst.Security()->OwnerAccess(), c.owner);
        EXPECT_EQ(analyst.PageCount(), 4);
        EXPECT_EQ(Title(analyst), "Quarterly report");
        TStringList pages;
        analyst.GetPageList(&pages);
        ASSERT_EQ(pages.size(), 4u);
        // The third page's /Contents names its stream; finding "(Page 3)" in it shows that stream
        // data is decrypted with the right object's key, and in the packed cases that objects read
        // from an object stream are decrypted as well.
        const TParsedRef third = analyst.ReadParsedObject(std::stoi(pages[2]));
        const TPdfValue* contents = third->Value.Find("/Contents");
        ASSERT_NE(contents, nullptr);
        EXPECT_NE(StreamText(analyst, contents->Number).find("(Page 3)"), std::string::npos);
    }
}

TEST(Protection, JapanesePasswords) {
    // 秘密: CP932 bytes for the RC4 and AES-128 revisions, as Japanese
    // programs wrote them; UTF-8 for revision 6.
    const std::string utf8 = "\xE7\xA7\x98\xE5\xAF\x86";
    const std::string cp932 = "\x94\xE9\x96\xA7";
    struct Case {
        const char* name;
        std::string options;
    };
    // The R4 file is encrypted with the password's CP932 bytes, yet both cases are unlocked with
    // the UTF-8 form, so Unlock must also try the CP932 form of a UTF-8 password.
    const Case cases[] = {
        {"jp-r4", "--password-mode=bytes --encrypt '" + cp932 + "' o 128 --use-aes=y --"},
        {"jp-r6", "--encrypt '" + utf8 + "' o 256 --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(Encrypted(c.name, c.options));
        ASSERT_TRUE(analyst.Locked());
        ASSERT_TRUE(analyst.Unlock(utf8));
        EXPECT_EQ(analyst.PageCount(), 4);
        EXPECT_EQ(Title(analyst), "Quarterly report");
    }
}

TEST(Protection, RestrictedFilesAllowDeletingOnlyToTheOwner) {
    // The user password opens the file but grants neither modifying nor assembling, so deleting
    // pages is refused to it; the owner password lifts every restriction.
    const std::string path =
        Encrypted("restricted", "--encrypt u o 256 --modify=none --assemble=n --");
    TPDFAnalyst user;
    user.LoadFromFile(path);
    ASSERT_TRUE(user.Unlock("u"));
    EXPECT_FALSE(user.MayDeletePages());
    EXPECT_EQ(PermissionWords(user.Security()->Permissions()).find("modify"), std::string::npos);
    TPDFAnalyst owner;
    owner.LoadFromFile(path);
    ASSERT_TRUE(owner.Unlock("o"));
    EXPECT_TRUE(owner.MayDeletePages());
}

// Each case is detected as encrypted yet refused at load: no security handler is made, the file is
// not marked locked, and even an empty password cannot unlock it. The message separates a handler,
// version or revision that is not supported from a dictionary whose entries are too short or whose
// file identifier is missing.
TEST(Protection, OtherHandlersAndDamagedDictionariesAreRefused) {
    struct Case {
        const char* name;
        const char* encrypt;
        const char* id;
        const char* message;
    };
    const std::string o(32, 'a');
    const char* unsupported = "※このファイルは暗号化されているので対応できません。";
    const char* damaged = "※このファイルの暗号化の情報が壊れているので開けません。";
    const Case cases[] = {
        {"pubsec", "<</Filter/Adobe.PubSec/V 4/R 4>>", "/ID[<01><01>]", unsupported},
        {"unknown-v", "<</Filter/Standard/V 7/R 4/O<00>/U<00>/P -4>>", "/ID[<01><01>]",
         unsupported},
        {"unknown-r", "<</Filter/Standard/V 2/R 9/O<00>/U<00>/P -4>>", "/ID[<01><01>]",
         unsupported},
        {"short-o", "<</Filter/Standard/V 2/R 3/Length 128/O<0102>/U<0102>/P -4>>", "/ID[<01><01>]",
         damaged},
        {"short-ue",
         "<</Filter/Standard/V 5/R 6/O<00000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000>/U<000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000>/"
         "OE<00>"
         "/UE<00>/P -4>>",
         "", damaged},
        {"no-id",
         "<</Filter/Standard/V 2/R 3/Length "
         "128/O<00000000000000000000000000000000000000000000000000"
         "00000000000000>/U<0000000000000000000000000000000000000000000000000000000000000000>"
         "/P -4>>",
         "", damaged},
    };
    // Object 4 holds the encryption dictionary under test; the /ID text is appended to the
    // trailer, and it is empty in the two cases meant to fail for want of an identifier or for a
    // short /UE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>")
            .Object(4, c.encrypt)
            .Trailer(std::string("/Size 5 /Root 1 0 R /Encrypt 4 0 R ") + c.id);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(pdf.WriteTo(TempPath(std::string(c.name) + ".pdf")));
        EXPECT_TRUE(analyst.Encrypted());
        // A refused file is never locked, so callers tell refusal from a password prompt by
        // EncryptionRefusal alone.
        EXPECT_FALSE(analyst.Locked());
        EXPECT_EQ(analyst.EncryptionRefusal(), c.message);
        EXPECT_EQ(analyst.Security(), nullptr);
        EXPECT_FALSE(analyst.Unlock(""));
    }
}

}  // namespace
