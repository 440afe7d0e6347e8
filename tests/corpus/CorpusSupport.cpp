#include "CorpusSupport.h"

#include <charconv>
#include <cstdlib>

#include "PdfFixture.h"
#include "text/Messages.h"

namespace {

// Every message the system raises or prints on a refusal, as the user sees it.
const char* const kMessages[] = {
    // Loading.
    "このファイルは壊れています",
    "このファイルはPDFファイルではありません。",
    "このファイルは未対応の形式です。",
    "%%EOFがありません。",
    "相互参照テーブルの位置を正確に取得できませんでした。",
    "相互参照テーブルの位置が不正です。",
    "相互参照テーブルの先頭オブジェクト番号が不正です。",
    "相互参照テーブルの項目数が不正です。",
    "trailerが正しくありません。",
    "RootIDの取得に失敗しました。",
    "InfoIDの取得に失敗しました。",
    "PrevIDの取得に失敗しました。",
    "RootIDが正確に取得できませんでした。",
    "FirstPagesIDが正確に取得できませんでした。",
    "FirstPagesが存在しません。",
    "オブジェクトIDが不正です。",
    "オブジェクトの取得に失敗しました。",
    "ストリームが不正です。",
    "ストリーム読み込みエラー",
    // Writing.
    "ストリーム書き込みエラー",
    "このファイルは使用中です。別名で保存してください。",
    "このPDFファイルは破損しているか対応できない形式です。",
    "出力ファイルが大きすぎます。",
    "メモリが不足しています。",
    // The page range.
    "整数値ではない値が含まれています。",
    "ページ番号が小さすぎます。",
    "ページ番号が大きすぎます。",
    "すべてのページを削除することはできません。",
    // The window's refusal lines.
    "※このファイルは破損しているか未対応の形式です。",
    "※このファイルは暗号化されているので対応できません。",
    // Password-protected files.
    msg::EncryptionDamaged.Japanese,
    msg::PasswordNeeded.Japanese,
    msg::DeleteNotPermitted.Japanese,
};

// Messages that carry a number or a name after a fixed beginning.
const char* const kMessagePrefixes[] = {
    "Indexの指定が不正です。(",
    "リスト インデックスが範囲を超えています (",
    "ファイル ",
    // A file error followed by its cause.
    "ストリーム読み込みエラー。",
    "ストリーム書き込みエラー。",
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int ParseCount(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \n");
    if (end == std::string::npos) return -1;
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    int value = -1;
    const auto result = std::from_chars(text.data() + start, text.data() + end + 1, value);
    return result.ec == std::errc() && result.ptr == text.data() + end + 1 ? value : -1;
}

#ifdef PDFEX_LIMIT_CLI_MEMORY
// No input may make the program allocate out of proportion to the file: the
// largest real file here runs in 16 MB of address space, and a table sized by
// a claimed object number near the format's limit would need over 40 MB.
constexpr const char* kMemoryLimit = "ulimit -v 32768; ";
#else
constexpr const char* kMemoryLimit = "";
#endif

}  // namespace

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TCliResult RunCli(const std::string& arguments, int guardSeconds) {
    const std::string errPath = TempPath("cli-stderr.txt");
    TCliResult result;
    // Standard input is never a terminal: a protected file would ask it for
    // a password.
    result.Status =
        RunCommand(kMemoryLimit + std::string("timeout -k 5 ") + std::to_string(guardSeconds) +
                       " " + Quote(CliPath()) + " " + arguments + " </dev/null 2>" + Quote(errPath),
                   &result.Out);
    result.Err = ReadFileBytes(errPath);
    return result;
}

bool IsSystemMessage(const std::string& line) {
    for (const char* message : kMessages)
        if (line == message) return true;
    for (const char* prefix : kMessagePrefixes)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

::testing::AssertionResult IsSystemRefusal(const std::string& err) {
    const std::vector<std::string> lines = Lines(err);
    bool ok = !lines.empty() && lines.size() <= 2;
    // Each line after the program's name.
    const std::string prefix = "pdf-excisor-cli: ";
    for (const std::string& line : lines)
        ok = ok && line.starts_with(prefix) && IsSystemMessage(line.substr(prefix.size()));
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not a refusal of the system: \"" << err << "\"";
}

int QpdfPageCount(const std::string& path) {
    std::string out;
    if (RunCommand("qpdf --show-npages " + Quote(path) + " 2>/dev/null", &out) == 2) return -1;
    return ParseCount(out);
}

int QpdfCheck(const std::string& path, std::string* report) {
    return RunCommand("qpdf --check " + Quote(path) + " 2>&1", report);
}

std::vector<std::string> PageTexts(const std::string& path) {
    std::string text;
    RunCommand("pdftotext -q " + Quote(path) + " - 2>/dev/null", &text);
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

int InfoPageCount(const TCliResult& info) {
    for (const std::string& line : Lines(info.Out))
        if (line.rfind("pages: ", 0) == 0) return ParseCount(line.substr(7));
    return -1;
}
