#pragma once
// The messages of the system in the user's language. The Japanese texts are
// the system's own wording, shown under a Japanese locale exactly as they
// are; under any other locale each is shown in English, from one table
// that holds an English text beside each Japanese one.

#include <string>
#include <string_view>

// One message in both languages.
struct TMessage {
    const char* Japanese;
    const char* English;
};

namespace msg {
// The page-range checks.
inline constexpr TMessage NotAnInteger{"整数値ではない値が含まれています。",
                                       "A value that is not an integer was given."};
inline constexpr TMessage PageTooSmall{"ページ番号が小さすぎます。", "A page number is too small."};
inline constexpr TMessage PageTooLarge{"ページ番号が大きすぎます。", "A page number is too large."};
inline constexpr TMessage EveryPage{"すべてのページを削除することはできません。",
                                    "Not all pages can be deleted."};
inline constexpr TMessage RangesOverlap{"ページ範囲が重なっています。", "The page ranges overlap."};
// Refusals of a file and of an output.
inline constexpr TMessage Damaged{"※このファイルは破損しているか未対応の形式です。",
                                  "* This file is damaged or in an unsupported format."};
inline constexpr TMessage Encrypted{"※このファイルは暗号化されているので対応できません。",
                                    "* This file is encrypted and cannot be handled."};
inline constexpr TMessage InUse{"このファイルは使用中です。別名で保存してください。",
                                "This file is in use. Save it under another name."};
inline constexpr TMessage OutputIsSource{"出力先が入力ファイルそのものです。",
                                         "The output is the input file itself."};
inline constexpr TMessage OutputExists{
    "このファイルは既に存在します。上書きするには --force を指定してください。",
    "This file exists already. Give --force to replace it."};
// Password-protected files.
inline constexpr TMessage EncryptionDamaged{
    "※このファイルの暗号化の情報が壊れているので開けません。",
    "* The encryption information of this file is damaged: it cannot be opened."};
inline constexpr TMessage CipherFailure{"暗号の処理に失敗しました。",
                                        "Encryption or decryption failed."};
inline constexpr TMessage PasswordWrong{"パスワードが違います。", "The password is wrong."};
inline constexpr TMessage PasswordNeeded{
    "このファイルはパスワードで保護されています。--password-file でパスワードを指定してください。",
    "This file is protected by a password. Give the password with --password-file."};
inline constexpr TMessage PasswordPrompt{"パスワード: ", "Password: "};
inline constexpr TMessage PasswordTitle{"パスワード", "Password"};
inline constexpr TMessage PasswordAsk{
    "%1 はパスワードで保護されています。パスワードを入力してください。",
    "%1 is protected by a password. Enter the password."};
inline constexpr TMessage OK{"OK", "OK"};
inline constexpr TMessage DeleteNotPermitted{
    "このファイルはページの削除が許可されていません。削除するには所有者パスワードで開いてください"
    "。",
    "This file does not allow deleting pages. Open it with the owner password to delete pages."};
inline constexpr TMessage DecryptNeedsOwner{
    "保護を解除して保存するには、所有者パスワードでファイルを開く必要があります。",
    "Writing the file without its protection needs the owner password."};
// The window's texts.
inline constexpr TMessage FileNameLabel{"PDFファイル名 :", "PDF file name:"};
inline constexpr TMessage OpenFile{"ファイルを開く", "Open a file"};
inline constexpr TMessage DeletePages{"ページを指定して削除", "Delete pages"};
inline constexpr TMessage Cancel{"キャンセル", "Cancel"};
inline constexpr TMessage PageCountEmpty{"全ページ数 : ", "Pages: "};
inline constexpr TMessage PageCount{"全ページ数 : %1ページ", "Pages: %1"};
inline constexpr TMessage EnterRange{"削除するページ範囲を入力してください",
                                     "Enter the range of pages to delete"};
inline constexpr TMessage ValidPages{"有効ページ : 1-%1", "Valid pages: 1-%1"};
inline constexpr TMessage Creating{"PDF オブジェクトを作成中・・・", "Creating PDF objects..."};
inline constexpr TMessage Transferring{"PDFオブジェクトを転送中・・・",
                                       "Transferring PDF objects..."};
inline constexpr TMessage Stop{"中止(&N)", "Stop (&N)"};
inline constexpr TMessage OnePage{"1ページしかないため、ページを削除できません。",
                                  "The file has one page only: no page can be deleted."};
inline constexpr TMessage StoppedNothingWritten{"中止しました。ファイルは書き込まれていません。",
                                                "Stopped. No file was written."};
inline constexpr TMessage Saved{"保存しました: %1（%2ページ）", "Saved: %1 (%2 pages)"};
// What a page frame shows instead of the page.
inline constexpr TMessage RangeInvalid{"範囲が正しくありません", "The range is not valid"};
inline constexpr TMessage Drawing{"描画中…", "Drawing…"};
inline constexpr TMessage CannotShow{"表示できません", "Cannot be shown"};
// The suggested output name's ending, %1 being the deleted range.
inline constexpr TMessage DeletedSuffix{"_p%1削除", "_without-p%1"};
}  // namespace msg

// True under a Japanese locale: LC_ALL, else LC_MESSAGES, else LANG (the
// first that is set and not empty) starts with "ja".
bool JapaneseLocale();

// The message in the user's language.
std::string Say(const TMessage& message);

// A message as the core raised it (Japanese, perhaps with a file name and
// several lines and sentences) in the user's language: under another
// locale, each line and each sentence found in the table is put in
// English; a name inside a sentence is kept.
std::string Localize(std::string_view japanese);
