/*
 * Runs the CLI's info command on small PDFs built with PdfFixture and checks its exit code,
 * standard output and standard error byte for byte. Each test starts from OnePage, may change its
 * version, an offset, the trailer or an Info dictionary, and writes it under TempPath. The path
 * then goes to RunCli, or to RunCommand with CliPath where a pipe or a redirection is needed.
 * Accepted files give key: value lines and exit 0. Refused ones exit 1 with the expected text
 * passed through CliSaid on standard error.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

// Catalog 1 points at pages node 2, whose single kid is page 3 on a 612 by 792 media box; the
// fixture is returned by value so each caller can add objects or change the header before writing.
PdfFixture OnePage() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    return pdf;
}

TEST(InfoCommand, PrintsTheKeysOfAnAcceptedFile) {
    // The version set here is what the "version: 1.3" line must echo; three objects are written,
    // yet the output reports four.
    const std::string path = OnePage().Version("1.3").WriteTo(TempPath("ok.pdf"));
    const TCliRun result = RunCli("info " + path);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "file: " + path + "\nversion: 1.3\npages: 1\nencrypted: no\nobjects: 4\n");
    EXPECT_EQ(result.err, "");

    // A table rebuilt from the objects says so.
    const std::string shifted =
        OnePage().ShiftOffset(3, 5).Version("1.7").WriteTo(TempPath("shifted.pdf"));
    // With object 3's offset shifted, the table no longer matches the objects: the run still exits
    // 0, and the output gains a final "repaired: yes" line after the same keys.
    const TCliRun repaired = RunCli("info " + shifted);
    EXPECT_EQ(repaired.code, 0);
    EXPECT_EQ(repaired.out,
              "file: " + shifted +
                  "\nversion: 1.7\npages: 1\nencrypted: no\nobjects: 4\nrepaired: yes\n");
}

TEST(InfoCommand, RefusesWithTheWindowsLines) {
    // A 3.0 header is refused: exit 1, nothing on standard output, and two lines on standard
    // error, the general one first and the specific one second.
    const std::string damaged = OnePage().Version("3.0").WriteTo(TempPath("v30.pdf"));
    TCliRun result = RunCli("info " + damaged);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, CliSaid("※このファイルは破損しているか未対応の形式です。\n"
                                  "このファイルは未対応の形式です。\n"));

    // Encryption that no password opens: the keys first, then the reason.
    struct Encryption {
        // Empty means object 9 is never added, so the trailer's /Encrypt points at nothing.
        std::string dictionary;  // object 9, the trailer's /Encrypt
        std::string reason;
    };
    // A dangling /Encrypt reference gets the broken-information message, while a dictionary whose
    // /Filter is not one the reader handles gets the unsupported-encryption message.
    const Encryption refused[] = {
        {"", "※このファイルの暗号化の情報が壊れているので開けません。\n"},
        {"<</Filter/OtherSecurity/V 1/R 2>>",
         "※このファイルは暗号化されているので対応できません。\n"},
    };
    for (const Encryption& c : refused) {
        PdfFixture pdf = OnePage();
        if (!c.dictionary.empty()) pdf.Object(9, c.dictionary);
        const std::string encrypted =
            pdf.Trailer("/Root 1 0 R /Encrypt 9 0 R").WriteTo(TempPath("encrypted.pdf"));
        result = RunCli("info " + encrypted);
        // Streaming the dictionary labels a failure with its case; it is empty for the first one.
        EXPECT_EQ(result.code, 1) << c.dictionary;
        // find rather than equality checks that these keys still reach standard output on a
        // refusal, without pinning the other lines.
        EXPECT_NE(result.out.find("encrypted: yes\n"), std::string::npos) << c.dictionary;
        EXPECT_NE(result.out.find("pages: 1\n"), std::string::npos) << c.dictionary;
        EXPECT_EQ(result.err, CliSaid(c.reason)) << c.dictionary;
    }

    // rfind(x, 0) == 0 is a prefix test: only the general first line is fixed, and the rest of the
    // message for a missing file is left open.
    result = RunCli("info " + TempPath("missing.pdf"));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err.rfind(CliSaid("※このファイルは破損しているか未対応の形式です。\n"), 0),
              0u);
}

TEST(InfoCommand, ShowsControlCharactersAsQuestionMarks) {
    // ESC ] 0 ; ... BEL would retitle the terminal; a tab or a line feed
    // would break the key: value lines. Japanese text passes unchanged.
    PdfFixture pdf = OnePage();
    // In the PDF string, \033 and \007 are escapes for ESC and BEL; the Author holds a raw tab, an
    // escaped line feed and a raw DEL byte, and each of these becomes one question mark
    // ("a?b?c?d"). The four escaped Keywords bytes must come out as the two characters in the
    // expected line.
    pdf.Object(4,
               "<</Title (\\033]0;owned\\007) /Author (a\tb\\nc\177d)"
               " /Keywords (\\223\\372\\226\\173)>>")
        .Trailer("/Size 5 /Root 1 0 R /Info 4 0 R");
    // A file name may hold them too, C1 controls (here CSI) included.
    const std::string path = pdf.WriteTo(TempPath("ctl\x1b[31m\xc2\x9b.pdf"));
    // Single quotes keep the shell from acting on the ESC, '[' and C1 bytes in the name; in the
    // expected file line, the two-byte UTF-8 CSI becomes a single '?', so replacement is per
    // character, not per byte.
    const TCliRun result = RunCli("info '" + path + "'");
    EXPECT_EQ(result.code, 0) << result.err;
    // No Version call here, so the fixture's default 1.4 shows; the count rises to 5 with the Info
    // object.
    EXPECT_EQ(result.out, "file: " + TempPath("ctl?[31m?.pdf") +
                              "\nversion: 1.4\npages: 1\nencrypted: no\nobjects: 5\n"
                              "title: ?]0;owned?\nauthor: a?b?c?d\nkeywords: 日本\n");
}

TEST(InfoCommand, KeepsEveryCharacterOfUnicodeTexts) {
    // UTF-16 with characters Shift_JIS lacks (accents, Greek, an emoji as a
    // surrogate pair), a PDF 2.0 UTF-8 string, and a plain string that
    // keeps today's reading.
    PdfFixture pdf = OnePage();
    // The Title is a hex string starting with FEFF (UTF-16BE), including a combining acute after
    // "Cafe" and the pair D83D DE00 for U+1F600; the Subject starts with the escaped UTF-8 byte
    // order mark; the Author repeats the bytes the previous test read as two characters.
    pdf.Object(4,
               "<</Title <FEFF0043006100660065030100200047007200FC00DF0020D83DDE000020756A>"
               " /Subject (\\357\\273\\277na\\303\\257ve \\316\\261)"
               " /Author (\\223\\372\\226\\173)>>")
        .Trailer("/Size 5 /Root 1 0 R /Info 4 0 R");
    const std::string path = pdf.WriteTo(TempPath("unicode-info.pdf"));
    const TCliRun result = RunCli("info " + path);
    EXPECT_EQ(result.code, 0) << result.err;
    // The combining mark must stay a separate code point after "e", not be composed, and the
    // surrogate pair must join into one four-byte UTF-8 character.
    EXPECT_NE(result.out.find("title: Cafe\u0301 Gr\u00FC\u00DF \U0001F600 \u756A\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("subject: na\u00EFve \u03B1\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("author: \u65E5\u672C\n"), std::string::npos) << result.out;
}

TEST(InfoCommand, JsonHoldsTheSameFactsAndEveryKey) {
    PdfFixture pdf = OnePage();
    // The Custom value holds a quote and one backslash (PDF "\\"), Trapped is a name, and the Info
    // /Pages 7 must not affect the top-level "pages", which still comes from the page tree and
    // reads 1.
    pdf.Object(4,
               "<</Title <FEFF00C9007400650020D83DDE00> /Custom (x\"y\\\\z)"
               " /CreationDate (D:20240102030405Z) /Trapped /True /Pages 7>>")
        .Trailer("/Size 5 /Root 1 0 R /Info 4 0 R");
    const std::string path = pdf.WriteTo(TempPath("json-info.pdf"));
    const std::string check = TempPath("check-json.py");
    // The JSON module reads it back; the script prints what it found.
    RunCommand(
        "printf '%s' 'import json,sys\n"
        "d=json.load(sys.stdin)\n"
        "print(d[\"pages\"], d[\"encrypted\"], d[\"repaired\"], d[\"version\"])\n"
        "for k, v in d[\"info\"].items(): print(k, \"=\", v)\n' > " +
        check);
    std::string shown;
    // Python prints False only for JSON booleans, so encrypted and repaired must be true/false
    // values, not strings. json.load keeps document order, so the expected lines also fix the info
    // keys to the dictionary's order.
    EXPECT_EQ(RunCommand(CliPath() + " info --json " + path + " | python3 " + check, &shown), 0);
    EXPECT_EQ(shown,
              "1 False False 1.4\n"
              "Title = \u00C9te \U0001F600\n"
              "Custom = x\"y\\z\n"
              "CreationDate = D:20240102030405Z\n"
              "Trapped = /True\n"
              "Pages = 7\n");
}

TEST(InfoCommand, ReadsStandardInputAndFailsOnAFailedWrite) {
    const std::string path = OnePage().WriteTo(TempPath("stdin-info.pdf"));
    std::string out;
    // A path of "-" reads the PDF from standard input, and the file line then shows "-".
    EXPECT_EQ(RunCommand(CliPath() + " info - < " + path, &out), 0);
    EXPECT_EQ(out, "file: -\nversion: 1.4\npages: 1\nencrypted: no\nobjects: 4\n");

    // Its output is its whole result: a full disk fails the run.
    const std::string errPath = TempPath("full-stderr.txt");
    // Every write to /dev/full fails, so exit 1 with the message on standard error, kept in
    // errPath because standard output is lost.
    EXPECT_EQ(RunCommand(CliPath() + " info " + path + " >/dev/full 2>" + errPath), 1);
    EXPECT_EQ(ReadFileBytes(errPath), CliSaid("標準出力に書き込めません。\n"));
}

}  // namespace
