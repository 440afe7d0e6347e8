/*
 * Builds the user-facing error texts: the list index message, one cause sentence per system error
 * kind, and the joining of a step's message with its cause. SystemErrorKind maps the raw code
 * first, so the switch depends only on the kind. Streams.cpp builds its read and write errors
 * through WithSystemCause.
 */
#include "platform/Errors.h"

#include <string_view>

#include "platform/SystemError.h"

const char* const kNotRegularFileCause = "通常のファイルではありません。";

void RaiseListIndexError(long long index) {
    throw EListError("リスト インデックスが範囲を超えています (" + std::to_string(index) + ")");
}

std::string SystemErrorCause(int error, TFileStep step) {
    switch (SystemErrorKind(error)) {
        case TSystemErrorKind::DiskFull:
            return "ディスクの空き容量が不足しています。";
        case TSystemErrorKind::QuotaExceeded:
            return "ディスクの使用量が割り当て (クォータ) の上限を超えています。";
        case TSystemErrorKind::AccessDenied:
            return "アクセスが拒否されました。";
        case TSystemErrorKind::ReadOnlyMedium:
            return "読み取り専用のファイル システムには書き込めません。";
        case TSystemErrorKind::NotFound:
            // NotFound depends on the step: on a write the missing name is the target folder, on a
            // read it is the file itself.
            return step == TFileStep::Write ? "保存先のフォルダーが見つかりません。"
                                            : "ファイルが見つかりません。";
        case TSystemErrorKind::FileTooLarge:
            return "ファイル サイズの上限を超えています。";
        case TSystemErrorKind::InputOutput:
            return "ディスクの読み書き中にエラーが発生しました。";
        case TSystemErrorKind::NotRegularFile:
            return kNotRegularFileCause;
        case TSystemErrorKind::AlreadyExists:
            return "同じ名前のファイルが既にあります。";
        case TSystemErrorKind::NameTooLong:
            return "ファイル名が長すぎます。";
        case TSystemErrorKind::LinkLoop:
            return "シンボリック リンクが多すぎるか、循環しています。";
        case TSystemErrorKind::TooManyOpenFiles:
            return "開いているファイルが多すぎます。";
        case TSystemErrorKind::InUse:
            return "ファイルは他のプロセスが使用中です。";
        case TSystemErrorKind::OutOfMemory:
            return "メモリが不足しています。";
        case TSystemErrorKind::Other:
            break;
    }
    // Other, and any kind without its own sentence, falls through to a generic sentence that
    // carries the numeric code.
    return "システム エラーが発生しました (エラー番号 " + std::to_string(error) + ")。";
}

std::string WithCause(const std::string& message, const std::string& cause) {
    constexpr std::string_view kFullStop = "。";
    // Adds the full stop only when the message lacks one, so a message that already ends in one is
    // not given a second.
    if (message.ends_with(kFullStop)) return message + cause;
    return message + std::string(kFullStop) + cause;
}

std::string WithSystemCause(const std::string& message, int error, TFileStep step) {
    return WithCause(message, SystemErrorCause(error, step));
}
