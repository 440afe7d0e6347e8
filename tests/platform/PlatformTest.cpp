/*
 * Checks the platform helpers, one behavior per test: scaled integer division with rounding,
 * conversion between UTF-8, UTF-16 and the CP932 local code page, Japanese causes for system
 * errors, reading a file's first line, and range-checked list access. The table-driven tests loop
 * over their rows and tag each failure with that row's input, so one bad row does not hide the
 * others.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "PdfFixture.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Lists.h"
#include "platform/MulDiv.h"

namespace {

// Rows trace the rounding: 1*100/3 is 33.3 and gives 33, 2*100/3 is 66.7 and gives 67, 12.5 gives
// 13 and -12.5 gives -13. A zero divisor gives -1, and so does 0x7FFFFFFF*2, whose quotient needs
// more than 32 bits. 100000*100000 overflows only as a product and still gives 100000.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t a, b, c, result;
    };
    const Case cases[] = {
        {1, 100, 3, 33},   {2, 100, 3, 67},        {1, 100, 8, 13},
        {-1, 100, 8, -13}, {5, 1, 2, 3},           {-5, 1, 2, -3},
        {7, 100, 0, -1},   {0x7FFFFFFF, 2, 1, -1}, {100000, 100000, 100000, 100000},
        {3, 100, 4, 75}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(CodePage, ConvertsLocalTextBothWays) {
    const std::string local = "\x93\xfa\x96\x7b\x8c\xea ABC";  // 日本語 ABC in CP932
    EXPECT_EQ(LocalToUtf8(local), "日本語 ABC");
    EXPECT_EQ(Utf8ToLocal("日本語 ABC"), local);
    EXPECT_EQ(LocalToUtf16(local), u"日本語 ABC");
    EXPECT_EQ(Utf16ToLocal(u"日本語 ABC"), local);
    // What the code page lacks becomes "?"; surrogates are never joined.
    EXPECT_EQ(Utf16ToLocal(u"a\u00E9b"), "a?b");
    // A character beyond U+FFFF is a surrogate pair in UTF-16, and each unit turns into its own
    // question mark.
    EXPECT_EQ(Utf16ToLocal(u"x\U0001F600y"), "x??y");
    EXPECT_EQ(UnicodeCharToLocalText(u'\u3042'), "\x82\xa0");
    EXPECT_EQ(LocalToUtf8("\x82"), "?");  // a lone lead byte
}

// Where code page 932 tables differ between systems (Windows' own, glibc's),
// both systems must give the same bytes.
TEST(CodePage, TheEdgesOfTheCodePageAreTheSameOnEverySystem) {
    struct Case {
        char16_t unit;
        const char* local;
    };
    // Two units can share one byte sequence, as U+301C and U+FF5E do here, so the conversion is
    // not one-to-one. The rows that expect "?" are units the code page leaves out.
    const Case toLocal[] = {
        {u'\u00A2', "\x81\x91"}, {u'\u00A3', "\x81\x92"}, {u'\u00A5', "\\"},
        {u'\u00AC', "\x81\xca"}, {u'\u2014', "\x81\x5c"}, {u'\u2016', "\x81\x61"},
        {u'\u203E', "~"},        {u'\u2212', "\x81\x7c"}, {u'\u301C', "\x81\x60"},
        {u'\uFF5E', "\x81\x60"}, {u'\u2252', "\x81\xe0"}, {u'\u2170', "\xfa\x40"},
        {u'\u7E8A', "\xfa\x5c"}, {u'\uE000', "\xf0\x40"}, {u'\u0080', "?"},
        {u'\uF8F0', "?"},        {u'\uF8F3', "?"},        {u'\u00A6', "?"},
    };
    for (const Case& c : toLocal)
        EXPECT_EQ(UnicodeCharToLocalText(c.unit), c.local) << static_cast<int>(c.unit);
    struct Bytes {
        const char* local;
        const char16_t* text;
    };
    // A lead byte without a valid pair becomes one "?", and the byte after it is then read on its
    // own; that is where the "@" and the DEL in the last two rows come from.
    const Bytes toText[] = {
        {"\x80", u"?"},          {"\xa0", u"?"},          {"\xfd\xfe\xff", u"???"},
        {"\xa5", u"\uFF65"},     {"\x87\x90", u"\u2252"}, {"\xed\x40", u"\u7E8A"},
        {"\xf0\x40", u"\uE000"}, {"\x85\x40", u"?@"},     {"\x81\x7f", u"?\x7f"},
    };
    for (const Bytes& b : toText) EXPECT_EQ(LocalToUtf16(b.local), b.text) << b.local;
}

TEST(CodePage, FileNamesLoseOneCharacterPerMissingCharacter) {
    struct Case {
        const char* utf8;
        const char* local;
    };
    const Case cases[] = {
        {"R\u00E9sum\u00E9", "R?sum?"},        // two-byte characters CP932 lacks
        {"\u65E5\u672C", "\x93\xfa\x96\x7b"},  // present: converted
        {"a\u20AC\U0001F600b", "a??b"},        // three and four bytes
        {"a\xE9"
         "b",
         "a?b"},                      // a Latin-1 byte, not UTF-8
        {"a\xE3\x81z", "a?z"},        // a cut character is one piece
        {"a\xED\xA0\x80z", "a???z"},  // an encoded surrogate: three pieces
        {"a\xC3", "a?"},              // cut at the end
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToLocal(c.utf8), c.local) << c.utf8;
}

#ifndef _WIN32  // errno values; the Windows table is in WindowsFilesTest.cpp
// The same errno can give a different cause depending on the step, as ENOENT does for writing and
// reading. An errno outside the table falls back to a generic sentence that carries its number.
TEST(Errors, SystemCausesAreJapaneseAndFollowTheStep) {
    struct Case {
        int error;
        TFileStep step;
        const char* cause;
    };
    const Case cases[] = {
        {ENOSPC, TFileStep::Write, "ディスクの空き容量が不足しています。"},
        {EDQUOT, TFileStep::Write, "ディスクの使用量が割り当て (クォータ) の上限を超えています。"},
        {EACCES, TFileStep::Write, "アクセスが拒否されました。"},
        {EPERM, TFileStep::Read, "アクセスが拒否されました。"},
        {EROFS, TFileStep::Write, "読み取り専用のファイル システムには書き込めません。"},
        {ENOENT, TFileStep::Write, "保存先のフォルダーが見つかりません。"},
        {ENOENT, TFileStep::Read, "ファイルが見つかりません。"},
        {EWOULDBLOCK, TFileStep::Read, "ファイルは他のプロセスが使用中です。"},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemErrorCause(c.error, c.step), c.cause) << c.error;
    EXPECT_EQ(SystemErrorCause(EHOSTDOWN, TFileStep::Write),
              "システム エラーが発生しました (エラー番号 " + std::to_string(EHOSTDOWN) + ")。");
    // The cause is a sentence after the step's own message.
    EXPECT_EQ(WithSystemCause("ファイル a を作成できません。", ENOSPC, TFileStep::Write),
              "ファイル a を作成できません。ディスクの空き容量が不足しています。");
    // This message has no closing full stop, so one is added before the cause; the message above
    // already ended with one.
    EXPECT_EQ(WithSystemCause("ストリーム書き込みエラー", EROFS, TFileStep::Write),
              "ストリーム書き込みエラー。読み取り専用のファイル システムには書き込めません。");
}
#endif

// Reading stops at the first LF and drops only one CR right before it. An empty file and a bare LF
// both give an empty line. A line is cut at 64 KiB, so 70000 bytes yield 65536. A missing file
// raises EFOpenError.
TEST(Console, ReadFirstLineKeepsTheLineWithoutItsEnd) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"pass word\nnext\n", "pass word"},
        {"pass\r\nnext", "pass"},
        {"pass", "pass"},
        {"", ""},
        {"\n", ""},
        // Only a CR right before the LF is its end.
        {"a\rb\r\r\n", "a\rb\r"},
        {"\xE3\x83\x91\xE3\x82\xB9\n", "\xE3\x83\x91\xE3\x82\xB9"},
        {std::string(70000, 'x') + "\n", std::string(64 * 1024, 'x')},
    };
    const std::string path = TempPath("first-line.txt");
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(ReadFirstLine(path), c.line) << c.text.substr(0, 20);
    }
    EXPECT_THROW(ReadFirstLine(TempPath("no-such-file.txt")), EFOpenError);
}

// Index 2 is one past the end of a two-item list; both it and -1 raise EListError instead of
// reading out of range.
TEST(Lists, RaiseTheListIndexErrorOutsideTheList) {
    const std::vector<int> list{1, 2};
    EXPECT_EQ(ItemAt(list, 1), 2);
    EXPECT_THROW(ItemAt(list, 2), EListError);
    EXPECT_THROW(ItemAt(list, -1), EListError);
}

}  // namespace
