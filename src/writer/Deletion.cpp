#include "writer/Deletion.h"

#include <algorithm>

#include "analysis/PDFAnalyst.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "records/PDFInfo.h"

TPageRangeCheck CheckPageRange(std::string_view firstText, std::string_view lastText,
                               std::int32_t pageCount) {
    // A text that is not an integer reads as -1, so a typed -1 counts as
    // not an integer too.
    const std::int32_t a = TokenToIntDef(firstText, -1);
    const std::int32_t b = TokenToIntDef(lastText, -1);
    TPageRangeCheck check;
    if (a == -1 || b == -1) {
        check.Message = "整数値ではない値が含まれています。";
    } else if (a < 1 || b < 1) {
        check.Message = "ページ番号が小さすぎます。";
    } else if (a > pageCount || b > pageCount) {
        check.Message = "ページ番号が大きすぎます。";
    } else {
        check.First = std::min(a, b);
        check.Last = std::max(a, b);
        if (check.First == 1 && check.Last == pageCount)
            check.Message = "すべてのページを削除することはできません。";
    }
    return check;
}

std::optional<TFileIdentity> LoadedIdentity(const TPDFAnalyst& analyst) {
    const auto* file = dynamic_cast<const TFileStream*>(analyst.Stream());
    if (file == nullptr) return std::nullopt;
    return file->Identity();
}

bool SourceUnchanged(const TPDFAnalyst& analyst) {
    const auto* file = dynamic_cast<const TFileStream*>(analyst.Stream());
    if (file == nullptr) return true;
    return FileIdentity(file->FileName()) == file->Identity();
}

void RequireSourceUnchanged(const TPDFAnalyst& analyst) {
    if (!SourceUnchanged(analyst)) throw ESourceChanged();
}

namespace {

// A writer holding the source's document information and the options.
void PrepareWriter(TPDFAnalyst& analyst, TPDFExcisor& writer, const TDeletionOptions& options) {
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    writer.DocInfo().Assign(info);
    writer.PageBookmarks = options.PageBookmarks;
    writer.PagesOnly = options.PagesOnly;
    writer.Decrypt = options.Decrypt;
    writer.Beep = options.Beep;
    writer.EscapePressed = options.EscapePressed;
    writer.NamedTemporary = options.NamedTemporary;
    // What was read may mix two versions of the file: checked once the
    // output is complete, before it takes its name.
    writer.BeforeCommit = [&analyst] { RequireSourceUnchanged(analyst); };
}

// Runs a write of the analyst's source, refusing a source that changed
// since it was loaded: before, and (through BeforeCommit) at the end.
template <typename Write>
auto WriteUnchanged(TPDFAnalyst& analyst, Write write) {
    RequireSourceUnchanged(analyst);
    try {
        return write();
    } catch (const ESourceChanged&) {
        throw;
    } catch (...) {
        // A file cut short under the reader fails with a read error, which
        // would hide the cause.
        RequireSourceUnchanged(analyst);
        throw;
    }
}

}  // namespace

void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName, std::int32_t rangeFirst,
                 std::int32_t rangeLast, const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    WriteUnchanged(analyst, [&] {
        writer.Execute(analyst, outputFileName, rangeFirst, rangeLast, stopFlag, progress);
    });
}

void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName,
                 const TKeptPages& keptPages, const bool* stopFlag,
                 const TPDFProgressProc& progress, const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    WriteUnchanged(analyst,
                   [&] { writer.Execute(analyst, outputFileName, keptPages, stopFlag, progress); });
}

// Into a stream the caller owns (standard output, a device): what was
// written cannot be taken back, but a changed source is still reported.
bool RunDeletion(TPDFAnalyst& analyst, TStream& output, const TKeptPages& keptPages,
                 const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    return WriteUnchanged(analyst, [&] {
        const bool stopped = writer.Execute(analyst, output, keptPages, stopFlag, progress);
        RequireSourceUnchanged(analyst);
        return stopped;
    });
}
