// Texts kept whole beyond local text: string values read as UTF-8 with
// every character, titles written as UTF-16 with every character, and the
// messages in the user's language.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "PdfFixture.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "text/Messages.h"
#include "text/PDFCode.h"

namespace {

// Each case pairs the bytes as written in the file, as a hex or literal string, with the UTF-8 the
// reader must return. In the cases, the text between two 001B units is dropped, a lone D83D
// becomes U+FFFD, and a 0000 unit ends the text.
TEST(TextStringToUtf8, KeepsEveryCharacterBehindAMark) {
    struct Case {
        const char* name;
        std::string written;
        std::string utf8;
    };
    // The cases with no mark expect the local-text result where one applies, otherwise plain
    // bytes; a reference such as "12 0 R" is not a string and gives "".
    const Case cases[] = {
        {"utf16 hex, beyond the BMP", "<FEFF00E9 D83DDE00 03B1>", "\u00E9\U0001F600\u03B1"},
        {"utf16 literal, escaped mark", "(\\376\\377\\000C\\000a\\000f\\000\\351)", "Caf\u00E9"},
        {"utf16 language marker dropped", "<FEFF001B6A61001B3042>", "\u3042"},
        {"utf16 lone surrogate", "<FEFFD83D0041>", "\uFFFDA"},
        {"utf16 ends at zero", "<FEFF004100000042>", "A"},
        {"utf8 behind its mark", "(\\357\\273\\277na\\303\\257ve)", "na\u00EFve"},
        {"utf8 broken sequence", "<EFBBBF41C3>", "A\uFFFD"},
        // Without a mark: today's reading, local text, then UTF-8.
        {"local text", "(\\223\\372\\226\\173)", "\u65E5\u672C"},
        {"plain ascii", "(Title)", "Title"},
        {"no string at all", "12 0 R", ""},
    };
    // Every case passes true as the second argument; the case name labels any failure.
    for (const Case& c : cases) EXPECT_EQ(TextStringToUtf8(c.written, true), c.utf8) << c.name;
}

TEST(EncodeUnicodeTextString, WritesSurrogatePairsAndReadsBackWhole) {
    // One character beyond the BMP and the three characters that literal strings must escape: '(',
    // '\\' and ')'.
    const std::u16string text = u"A\u00E9\U0001F600(\\)";
    const std::string body = EncodeUnicodeTextString(text);
    // The mark comes first, then two bytes per UTF-16 unit: printable bytes stay raw, others
    // become octal escapes. For example, U+1F600 is the pair D83D DE00, written \330 = \336 \000.
    // The zero high bytes of '(', '\\' and ')' become \000, and the characters themselves get a
    // backslash.
    EXPECT_EQ(body, "\\376\\377\\000A\\000\\351\\330=\\336\\000\\000\\(\\000\\\\\\000\\)");
    // char may be signed, so any byte above 0x7F would be negative here and fail the check.
    for (const char c : body) EXPECT_TRUE(c >= 0x20 && c <= 0x7F) << body;
    // The body gets its parentheses back and must read as the same text, so encoder and reader
    // agree.
    EXPECT_EQ(TextStringToUtf8("(" + body + ")", true), Utf16ToUtf8(text));
    // Empty text gives an empty body with no mark.
    EXPECT_EQ(EncodeUnicodeTextString(u""), "");
    // Local text goes the same way.
    EXPECT_EQ(EncodeTextString("AB"), EncodeUnicodeTextString(u"AB"));
}

// Sets the three locale variables for one test and restores them.
class LocaleTest : public testing::Test {
  protected:
    void SetLocale(const char* all, const char* messages, const char* lang) {
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
    }
    // Writes back every variable this test touched, passing nullptr where it had been unset
    // before.
    void TearDown() override {
        for (const auto& [name, value] : Saved) Set(name.c_str(), value ? value->c_str() : nullptr);
    }

  private:
    void Set(const char* name, const char* value) {
        // Only the first change of a name records it, so several SetLocale calls in one test still
        // restore the value from before the test.
        if (!Saved.contains(name)) {
            const char* old = std::getenv(name);
            // The optional keeps an unset variable apart from one set to the empty string.
            Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        SetEnvironment(name, value);
    }
    std::map<std::string, std::optional<std::string>> Saved;
};

TEST_F(LocaleTest, JapaneseOnlyUnderAJapaneseLocale) {
    struct Case {
        const char *all, *messages, *lang;
        bool japanese;
    };
    // In these cases LC_ALL decides over LC_MESSAGES, which decides over LANG, and empty values
    // are passed over. Any ja value counts, whatever its encoding.
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, "ja", "C", true},
        {"ja_JP.eucJP", "C", "C", true},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
        {"", "", "ja_JP.UTF-8", true},
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "de_DE.UTF-8", false},
    };
    // The failure text shows "-" for an unset variable.
    for (const Case& c : cases) {
        SetLocale(c.all, c.messages, c.lang);
        EXPECT_EQ(JapaneseLocale(), c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST_F(LocaleTest, MessagesInEnglishKeepNamesAndUnknownSentences) {
    // Under an English locale, Say gives the English form of a message id.
    SetLocale(nullptr, nullptr, "C.UTF-8");
    EXPECT_EQ(Say(msg::EveryPage), "Not all pages can be deleted.");
    struct Case {
        std::string japanese;
        std::string english;
    };
    // Sentences end at 。 and are looked up one by one. Paths and option names inside a sentence
    // are carried over. A sentence the table lacks stays in Japanese, followed by a space.
    const Case cases[] = {
        {"ファイル /tmp/a b.pdf を作成できません。ディスクの空き容量が不足しています。",
         "Cannot create the file /tmp/a b.pdf. The disk is full."},
        {"※このファイルは破損しているか未対応の形式です。\nこのファイルは未対応の形式です。",
         "* This file is damaged or in an unsupported format.\nThis file is in an unsupported "
         "format."},
        // A message ended by a cause it lacks a full stop for.
        {"ストリーム書き込みエラー。ファイル サイズの上限を超えています。",
         "Stream write error. The file size limit is exceeded."},
        // A sentence the table lacks stays as it is.
        {"未知の文です。ファイルが見つかりません。", "未知の文です。 The file does not exist."},
        {"/tmp/out.pdf\nこのファイルは既に存在します。上書きするには --force を指定してください。",
         "/tmp/out.pdf\nThis file exists already. Give --force to replace it."},
        // The source changed under the reader.
        {"ファイルが変更されています。開き直してください。",
         "The file has changed. Open it again."},
    };
    for (const Case& c : cases) EXPECT_EQ(Localize(c.japanese), c.english) << c.japanese;

    // With LC_MESSAGES Japanese, Say returns Japanese and Localize hands its text back unchanged.
    SetLocale(nullptr, "ja_JP.UTF-8", nullptr);
    EXPECT_EQ(Say(msg::EveryPage), "すべてのページを削除することはできません。");
    EXPECT_EQ(Localize(cases[0].japanese), cases[0].japanese);
}

}  // namespace
