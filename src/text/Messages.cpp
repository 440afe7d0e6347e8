/*
 * Chooses between Japanese and English messages by the locale environment variables and translates
 * Japanese message text into English. Say picks one side of a TMessage pair. Localize splits the
 * text into lines and each line into sentences ending in 。, looks each up in kTable and fills a %s
 * hole with the text found at that place. Text that matches no entry passes through unchanged, and
 * in a Japanese locale nothing is translated.
 */
#include "text/Messages.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Every message the core raises, by sentence. A "%s" stands for a name
// (a file, a number) that is kept as it is.
constexpr std::array kTable = {
    msg::NotAnInteger,
    msg::PageTooSmall,
    msg::PageTooLarge,
    msg::EveryPage,
    msg::RangesOverlap,
    msg::Damaged,
    msg::Encrypted,
    msg::InUse,
    msg::OutputIsSource,
    msg::OutputExists,
    msg::EncryptionDamaged,
    msg::CipherFailure,
    msg::PasswordWrong,
    msg::DeleteNotPermitted,
    msg::DecryptNeedsOwner,
    TMessage{"このファイルはPDFファイルではありません。", "This file is not a PDF file."},
    TMessage{"このファイルは未対応の形式です。", "This file is in an unsupported format."},
    TMessage{"このファイルは壊れています", "This file is damaged"},
    TMessage{"このPDFファイルは破損しているか対応できない形式です。",
             "This PDF file is damaged or in a format that cannot be handled."},
    TMessage{"相互参照テーブルが壊れています。", "The cross-reference table is damaged."},
    TMessage{"RootIDが正確に取得できませんでした。", "The root object could not be read."},
    TMessage{"FirstPagesIDが正確に取得できませんでした。", "The page tree root could not be read."},
    TMessage{"FirstPagesが存在しません。", "The page tree root does not exist."},
    TMessage{"オブジェクトIDが不正です。", "An object number is invalid."},
    TMessage{"オブジェクトの取得に失敗しました。", "An object could not be read."},
    TMessage{"オブジェクトストリームが不正です。", "An object stream is invalid."},
    TMessage{"ストリームが不正です。", "A stream is invalid."},
    TMessage{"ストリーム読み込みエラー", "Stream read error"},
    TMessage{"ファイルが変更されています。開き直してください。",
             "The file has changed. Open it again."},
    TMessage{"ストリーム書き込みエラー", "Stream write error"},
    TMessage{"出力ファイルが大きすぎます。", "The output file is too large."},
    TMessage{"メモリが不足しています。", "Out of memory."},
    // File steps and their causes.
    TMessage{"ファイル %s を作成できません。", "Cannot create the file %s."},
    TMessage{"ファイル %s を開けません。", "Cannot open the file %s."},
    TMessage{"ファイル %s に一時ファイルを作成できません。",
             "Cannot create a temporary file in %s."},
    TMessage{"標準入力を読み込めません。", "Cannot read standard input."},
    TMessage{"指定されたファイルは他のプロセスによって上書きが禁止されています。",
             "Another process forbids overwriting the file."},
    TMessage{"指定されたファイルは読み込み専用です。", "The file is read-only."},
    TMessage{"上書き出来ません。", "It cannot be overwritten."},
    TMessage{"指定されたファイルは通常のファイルではありません。",
             "The file is not a regular file."},
    TMessage{"通常のファイルではありません。", "It is not a regular file."},
    TMessage{"ディスクの空き容量が不足しています。", "The disk is full."},
    TMessage{"ディスクの使用量が割り当て (クォータ) の上限を超えています。",
             "The disk quota is exceeded."},
    TMessage{"ディスクの読み書き中にエラーが発生しました。",
             "An error occurred while reading or writing the disk."},
    TMessage{"アクセスが拒否されました。", "Access is denied."},
    TMessage{"ファイルが見つかりません。", "The file does not exist."},
    TMessage{"保存先のフォルダーが見つかりません。", "The folder to save in does not exist."},
    TMessage{"同じ名前のファイルが既にあります。", "A file of that name exists already."},
    TMessage{"ファイル名が長すぎます。", "The file name is too long."},
    TMessage{"シンボリック リンクが多すぎるか、循環しています。",
             "Too many symbolic links, or they loop."},
    TMessage{"開いているファイルが多すぎます。", "Too many open files."},
    TMessage{"ファイルは他のプロセスが使用中です。", "Another process is using the file."},
    TMessage{"ファイル サイズの上限を超えています。", "The file size limit is exceeded."},
    TMessage{"読み取り専用のファイル システムには書き込めません。",
             "A read-only file system cannot be written."},
    TMessage{"システム エラーが発生しました (エラー番号 %s)。",
             "A system error occurred (error number %s)."},
    TMessage{"リスト インデックスが範囲を超えています (%s)", "List index out of bounds (%s)"},
};

constexpr std::string_view kFullStop = "。";

// The English of one sentence, or nothing when the table lacks it.
bool TranslateSentence(std::string_view sentence, std::string& english) {
    // Entries are tried in table order and the first match wins.
    for (const TMessage& message : kTable) {
        const std::string_view japanese = message.Japanese;
        const auto hole = japanese.find("%s");
        if (hole == std::string_view::npos) {
            if (sentence != japanese) continue;
            english = message.English;
            return true;
        }
        const std::string_view before = japanese.substr(0, hole);
        const std::string_view after = japanese.substr(hole + 2);
        // The name between the two parts must be non-empty: the sentence has to be longer than the
        // fixed parts together.
        if (sentence.size() <= before.size() + after.size() || !sentence.starts_with(before) ||
            !sentence.ends_with(after))
            continue;
        // Example: "ファイル a.pdf を開けません。" splits around "ファイル " and " を開けません。", giving "Cannot open
        // the file a.pdf."
        const std::string_view name =
            sentence.substr(before.size(), sentence.size() - before.size() - after.size());
        english = message.English;
        // Only the first "%s" of the English text is replaced, with the name copied unchanged.
        english.replace(english.find("%s"), 2, name);
        return true;
    }
    return false;
}

// A sentence that ends with a full stop its table entry lacks (a cause was
// added after it) is found too.
bool TranslateEndedSentence(std::string_view sentence, std::string& english) {
    if (TranslateSentence(sentence, english)) return true;
    // Example: "このファイルは壊れています。" matches the entry without the full stop, giving "This file is
    // damaged."
    if (!sentence.ends_with(kFullStop)) return false;
    sentence.remove_suffix(kFullStop.size());
    if (!TranslateSentence(sentence, english)) return false;
    english += '.';
    return true;
}

// One line: whole when the table has it, else sentence by sentence, each
// sentence the table lacks kept as it is.
std::string TranslateLine(std::string_view line) {
    std::string english;
    // The whole line is tried first, so an entry with several sentences is not split apart.
    if (TranslateSentence(line, english)) return english;
    std::string result;
    std::size_t start = 0;
    while (start < line.size()) {
        auto end = line.find(kFullStop, start);
        // Each sentence keeps its 。; text after the last one forms a final sentence of its own.
        end = end == std::string_view::npos ? line.size() : end + kFullStop.size();
        const std::string_view sentence = line.substr(start, end - start);
        // Translated sentences are joined with single spaces; an empty line gives an empty result.
        if (!result.empty()) result += ' ';
        result += TranslateEndedSentence(sentence, english) ? english : std::string(sentence);
        start = end;
    }
    return result;
}

}  // namespace

bool JapaneseLocale() {
    // Only the first variable that is set and non-empty decides: LC_ALL="C" with
    // LANG="ja_JP.UTF-8" gives false.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* const value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return std::string_view(value).starts_with("ja");
    }
    // With none of the three set, English is used.
    return false;
}

std::string Say(const TMessage& message) {
    // The environment is read again on every call.
    return JapaneseLocale() ? message.Japanese : message.English;
}

std::string Localize(std::string_view japanese) {
    if (JapaneseLocale()) return std::string(japanese);
    std::string result;
    std::size_t start = 0;
    for (;;) {
        // A missing newline gives npos, and substr then takes the rest of the text as the last
        // line.
        const auto end = japanese.find('\n', start);
        result += TranslateLine(japanese.substr(start, end - start));
        if (end == std::string_view::npos) break;
        // Newlines are kept, so a trailing newline leaves an empty last line, which translates to
        // an empty string.
        result += '\n';
        start = end + 1;
    }
    return result;
}
