#include "platform/Errors.h"

#include <cerrno>
#include <string_view>

const char* const kNotRegularFileCause = "通常のファイルではありません。";

void RaiseListIndexError(long long index) {
    throw EListError("リスト インデックスが範囲を超えています (" + std::to_string(index) + ")");
}

std::string SystemErrorCause(int error, TFileStep step) {
    switch (error) {
        case ENOSPC:
            return "ディスクの空き容量が不足しています。";
        case EDQUOT:
            return "ディスクの使用量が割り当て (クォータ) の上限を超えています。";
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました。";
        case EROFS:
            return "読み取り専用のファイル システムには書き込めません。";
        case ENOENT:
        case ENOTDIR:
            return step == TFileStep::Write ? "保存先のフォルダーが見つかりません。"
                                            : "ファイルが見つかりません。";
        case EFBIG:
            return "ファイル サイズの上限を超えています。";
        case EIO:
            return "ディスクの読み書き中にエラーが発生しました。";
        case EISDIR:
            return kNotRegularFileCause;
        case EEXIST:
            return "同じ名前のファイルが既にあります。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case ELOOP:
            return "シンボリック リンクが多すぎるか、循環しています。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case EWOULDBLOCK:
        case ETXTBSY:
            return "ファイルは他のプロセスが使用中です。";
        case ENOMEM:
            return "メモリが不足しています。";
        default:
            return "システム エラーが発生しました (エラー番号 " + std::to_string(error) + ")。";
    }
}

std::string WithCause(const std::string& message, const std::string& cause) {
    constexpr std::string_view kFullStop = "。";
    if (message.ends_with(kFullStop)) return message + cause;
    return message + std::string(kFullStop) + cause;
}

std::string WithSystemCause(const std::string& message, int error, TFileStep step) {
    return WithCause(message, SystemErrorCause(error, step));
}
