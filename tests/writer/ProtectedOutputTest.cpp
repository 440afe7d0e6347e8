// The output of a password-protected source keeps its protection: the same
// method, passwords and permissions, every string and stream encrypted for
// its new number; or, opened by its owner, is written unprotected. Checked
// with qpdf and pdftotext, which know the passwords.

#include <gtest/gtest.h>

#include <string>

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

// Five pages with a note on page 3, a title and a catalog language: strings
// in a copied object, in the information the writer makes and in the
// catalog it carries.
std::string Source() {
    PdfFixture pdf = FivePages();
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Lang(ja-JP)>>")
        .Object(5,
                "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 8 0 R>>>>/Contents 11 0 R"
                "/Annots[14 0 R]>>")
        .Object(14, "<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(Note on page three)>>")
        .Object(15, "<</Title(Quarterly report)>>")
        .Trailer("/Size 16 /Root 1 0 R /Info 15 0 R");
    return pdf.WriteTo(TempPath("protected-source.pdf"));
}

std::string Encrypt(const std::string& name, const std::string& options) {
    // Built once per run and shared by every case, so each call only runs qpdf on a source that
    // already exists.
    static const std::string source = Source();
    const std::string path = TempPath(name + ".pdf");
    // The options carry qpdf's "--encrypt user owner bits ... --" form. --allow-weak-crypto lets
    // the 40-bit and RC4 cases be written. A failed run is only an EXPECT, so the path is still
    // returned and the later checks on it fail.
    const std::string command =
        "qpdf --allow-weak-crypto " + options + " '" + source + "' '" + path + "'";
    EXPECT_EQ(RunCommand(command), 0) << command;
    return path;
}

std::string Said(const std::string& command) {
    std::string output;
    // Standard error is merged in and the exit status is ignored, because callers look only at the
    // text.
    RunCommand(command + " 2>&1", &output);
    return output;
}

// What qpdf says of the method and the rights, without the key.
std::string EncryptionReport(const std::string& path, const std::string& password) {
    std::string report =
        Said("qpdf --password='" + password + "' --show-encryption '" + path + "'");
    // Cuts from the newline before "User password" up to the end of that line, keeping the newline
    // that follows. A report without that line comes back unchanged.
    const auto key = report.find("\nUser password");
    if (key != std::string::npos) report.erase(key, report.find('\n', key + 1) - key);
    return report;
}

// The output decrypted by qpdf, with its streams as they are.
std::string DecryptedText(const std::string& path, const std::string& password) {
    // Object streams are disabled and stream data uncompressed so that strings and content appear
    // as plain text that find() can match. "-" sends the file to standard output.
    return Said("qpdf --password='" + password +
                "' --decrypt --qdf --object-streams=disable --stream-data=uncompress '" + path +
                "' -");
}

void Delete(const std::string& source, const std::string& password, const std::string& output,
            const TDeletionOptions& options = {}) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(source);
    // ASSERT_TRUE returns from this void helper on failure, so nothing is written with a wrong
    // password.
    ASSERT_TRUE(analyst.Unlock(password));
    // The tests expect this to remove page 2 only: pages 1 and 5 stay and "Page 2" is gone.
    RunDeletion(analyst, output, 2, 2, nullptr, nullptr, options);
}

TEST(ProtectedOutput, KeepsTheSourcesProtection) {
    struct Case {
        const char* name;
        const char* options;
        const char* password;
    };
    // Cases cover 40-bit through 256-bit (R5 and R6), RC4 and AES, object streams, clear-text
    // metadata and empty user passwords. Cases with "o" open the source as its owner, and those
    // with "" open it with the empty user password.
    const Case cases[] = {
        {"r2", "--encrypt u o 40 --", "u"},
        {"r3", "--encrypt u o 128 --use-aes=n --", "u"},
        {"r4-rc4", "--encrypt u o 128 --use-aes=n --force-V4 --", "o"},
        {"r4-aes", "--encrypt u o 128 --use-aes=y --", "u"},
        {"r4-aes-packed", "--object-streams=generate --encrypt u o 128 --use-aes=y --", "u"},
        {"r4-clear-metadata", "--encrypt '' o 128 --use-aes=y --cleartext-metadata --", ""},
        {"r5", "--encrypt u o 256 --force-R5 --", "u"},
        {"r6", "--encrypt u o 256 --", "u"},
        {"r6-packed", "--object-streams=generate --encrypt u o 256 --", "o"},
        {"r6-owner-only", "--encrypt '' o 256 --print=none --", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Encrypt(c.name, c.options);
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        Delete(source, c.password, output);
        std::string report;
        EXPECT_EQ(RunCommand("qpdf --password='" + std::string(c.password) + "' --check '" +
                                 output + "' 2>&1",
                             &report),
                  0)
            << report;
        // Equal reports mean the method and permissions were carried over as they were.
        EXPECT_EQ(EncryptionReport(output, c.password), EncryptionReport(source, c.password));
        // poppler takes an owner password only as such.
        const std::string password =
            std::string(c.password == std::string("o") ? "-opw '" : "-upw '") + c.password + "'";
        const std::string text = Said("pdftotext " + password + " '" + output + "' -");
        EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
        EXPECT_EQ(text.find("Page 2"), std::string::npos) << text;
        EXPECT_NE(text.find("Page 5"), std::string::npos) << text;
        const std::string plain = DecryptedText(output, c.password);
        // These strings read back only if each was encrypted again under its object's number in
        // the output.
        for (const char* string : {"(Note on page three)", "(ja-JP)"})
            EXPECT_NE(plain.find(string), std::string::npos) << string;
        EXPECT_NE(Said("pdfinfo " + password + " '" + output + "'").find("Quarterly report"),
                  std::string::npos);
    }
}

TEST(ProtectedOutput, BookmarksTheWriterMakesAreEncrypted) {
    // Both iterations write the same file names, so the second overwrites the first.
    for (const char* options : {"--encrypt u o 128 --use-aes=n --", "--encrypt u o 256 --"}) {
        SCOPED_TRACE(options);
        const std::string source = Encrypt("bookmarks", options);
        const std::string output = TempPath("bookmarks-out.pdf");
        TDeletionOptions bookmarks;
        bookmarks.PageBookmarks = true;
        Delete(source, "u", output, bookmarks);
        std::string report;
        EXPECT_EQ(RunCommand("qpdf --password=u --check '" + output + "' 2>&1", &report), 0)
            << report;
        const std::string plain = DecryptedText(output, "u");
        // qpdf writes text strings as UTF-16: "3/5".
        EXPECT_NE(plain.find("/Title <feff0033002f0035>"), std::string::npos);
    }
}

TEST(ProtectedOutput, TheOwnerMayWriteItUnprotected) {
    for (const char* options : {"--encrypt u o 128 --use-aes=y --", "--encrypt u o 40 --",
                                "--object-streams=generate --encrypt u o 256 --"}) {
        SCOPED_TRACE(options);
        const std::string source = Encrypt("decrypt", options);
        const std::string output = TempPath("decrypted.pdf");
        TDeletionOptions decrypt;
        decrypt.Decrypt = true;
        // The user password may not drop the protection: with Decrypt set it must throw before
        // writing. Only the owner call that follows produces the output.
        EXPECT_THROW(Delete(source, "u", output, decrypt), Exception);
        Delete(source, "o", output, decrypt);
        EXPECT_NE(Said("qpdf --show-encryption '" + output + "'").find("File is not encrypted"),
                  std::string::npos);
        EXPECT_EQ(QpdfCheck(output), 0);
        // Page 2 of the output is the source's third page, and its text must begin with it
        // (position 0).
        EXPECT_EQ(PageText(output, 2).find("Page 3"), 0u);
        // The output is unencrypted, so the empty password is enough.
        const std::string plain = DecryptedText(output, "");
        EXPECT_NE(plain.find("(Note on page three)"), std::string::npos);
    }
}

TEST(ProtectedOutput, ARestrictedFileIsWrittenOnlyForItsOwner) {
    const std::string source =
        Encrypt("restricted", "--encrypt u o 256 --modify=none --assemble=n --");
    const std::string output = TempPath("restricted-out.pdf");
    try {
        Delete(source, "u", output);
        // Reached only when Delete did not throw.
        ADD_FAILURE() << "written without the owner password";
    } catch (const Exception& refusal) {
        // The message is compared byte for byte, so any change to its wording must be made here
        // too.
        EXPECT_STREQ(refusal.what(),
                     "このファイルはページの削除が許可されていません。削除するには所有者パスワード"
                     "で開いてください。");
    }
    Delete(source, "o", output);
    // The owner may delete, and the output still carries the restrictions; both reports are read
    // with the user password.
    EXPECT_EQ(EncryptionReport(output, "u"), EncryptionReport(source, "u"));
}

}  // namespace
