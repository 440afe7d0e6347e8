// Whether an existing file may be overwritten, asked before anything is
// written so that a refusal leaves every file as it was. A symbolic link is
// judged by the file it names.

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Files.h"

void CheckWritable(const std::string& fileName) {
    if (!FileExists(fileName)) return;
    // A character device (/dev/null) is written straight into, never
    // replaced; writing into it harms nothing.
    if (IsCharacterDevice(fileName)) return;
    // A folder, a block device, a FIFO or a socket is never replaced; asked before
    // any open, which would wait on a FIFO.
    if (!IsRegularFile(fileName))
        throw EFCreateError(fileName + "\n指定されたファイルは通常のファイルではありません。");
    if (IsReadOnlyFile(fileName))
        throw EFCreateError(fileName +
                            "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    // Another holder's lock (the analyst's on the open source file included)
    // makes the exclusive lock fail, like a sharing violation on Windows.
    if (!CanOpenForExclusiveWrite(fileName))
        throw EFCreateError(fileName +
                            "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
}
