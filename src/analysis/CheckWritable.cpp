// Whether an existing file may be overwritten, asked before anything is
// written so that a refusal leaves every file as it was.

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Files.h"

void CheckWritable(const std::string& fileName) {
    if (!FileExists(fileName)) return;
    if (IsReadOnlyFile(fileName))
        throw EFCreateError(fileName +
                            "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    // Another holder's lock (the analyst's on the open source file included)
    // makes the exclusive lock fail, like a sharing violation on Windows.
    if (!CanOpenForExclusiveWrite(fileName))
        throw EFCreateError(fileName +
                            "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
}
