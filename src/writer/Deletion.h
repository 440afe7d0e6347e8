#pragma once
// The deletion of a page range as the window's delete command runs it, shared
// by the window and the command line: the page-range check with the dialog's
// messages, then the document information and the writer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "writer/PDFExcisor.h"

class TPDFAnalyst;

// The outcome of the page-range dialog's OK checks.
struct TPageRangeCheck {
    // The two values ordered, set once both are page numbers (also when the
    // range is refused for covering every page); -1 before that.
    std::int32_t First = -1;
    std::int32_t Last = -1;
    // The refusal the dialog shows; empty when the range is accepted.
    std::string Message;

    bool Accepted() const { return Message.empty(); }
};

// Checks the texts of the two fields against the page count, in the dialog's
// order: integers, not below 1, not above the count, not every page.
TPageRangeCheck CheckPageRange(std::string_view firstText, std::string_view lastText,
                               std::int32_t pageCount);

// What the front end supplies beyond the range.
struct TDeletionOptions {
    bool PageBookmarks = false;
    bool PagesOnly = false;
    // The platform's default beep after a stop.
    std::function<void()> Beep;
    // True when Escape was pressed since the last query.
    std::function<bool()> EscapePressed;
};

// Writes outputFileName holding every page of the analysed source except
// rangeFirst..rangeLast: fills a document information record from the
// analyst, copies it into a fresh writer and runs the writer. Errors
// propagate with the messages the window shows; a stop returns normally
// (the caller sees it in its own flag) and leaves no output.
void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName, std::int32_t rangeFirst,
                 std::int32_t rangeLast, const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options = {});
// The same for any set of kept pages.
void RunDeletion(TPDFAnalyst& analyst, const std::string& outputFileName,
                 const TKeptPages& keptPages, const bool* stopFlag,
                 const TPDFProgressProc& progress, const TDeletionOptions& options = {});
// The same written straight into `output`, which the caller owns (see
// TPDFExcisor::Execute); returns true after a stop.
bool RunDeletion(TPDFAnalyst& analyst, TStream& output, const TKeptPages& keptPages,
                 const bool* stopFlag, const TPDFProgressProc& progress,
                 const TDeletionOptions& options = {});
