#include "writer/Deletion.h"

#include <algorithm>

#include "analysis/PDFAnalyst.h"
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

namespace {

// A writer holding the source's document information and the options.
void PrepareWriter(TPDFAnalyst& analyst, TPDFExcisor& writer, const TDeletionOptions& options) {
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    writer.DocInfo().Assign(info);
    writer.PageBookmarks = options.PageBookmarks;
    writer.PagesOnly = options.PagesOnly;
    writer.Beep = options.Beep;
    writer.EscapePressed = options.EscapePressed;
}

}  // namespace

void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName, std::int32_t rangeFirst,
                 std::int32_t rangeLast, const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    writer.Execute(analyst, outputFileName, rangeFirst, rangeLast, stopFlag, progress);
}

void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName,
                 const TKeptPages& keptPages, const bool* stopFlag,
                 const TPDFProgressProc& progress, const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    writer.Execute(analyst, outputFileName, keptPages, stopFlag, progress);
}

bool RunDeletion(TPDFAnalyst& analyst, TStream& output, const TKeptPages& keptPages,
                 const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options) {
    TPDFExcisor writer;
    PrepareWriter(analyst, writer, options);
    return writer.Execute(analyst, output, keptPages, stopFlag, progress);
}
