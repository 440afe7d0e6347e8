#pragma once
// The deletion of a page range as the window's delete command runs it, shared
// by the window and the command line: the page-range check with the dialog's
// messages, then the document information and the writer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/FileIdentity.h"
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

// Other programs ignore the source's lock: an editor may replace the file or
// rewrite it while it is open here. A run refuses a source whose file is no
// longer the one that was loaded, before it writes and again before the
// output takes its name, so that nothing stale or mixed is ever written.
inline constexpr char kSourceChangedMessage[] = "ファイルが変更されています。開き直してください。";

class ESourceChanged : public Exception {
  public:
    ESourceChanged() : Exception(kSourceChangedMessage) {}
};

// The identity of the source file when the analyst opened it; none when it
// read no file.
std::optional<TFileIdentity> LoadedIdentity(const TPDFAnalyst& analyst);
// True while the analyst's file name still names the file it loaded (always
// for a source that is no file).
bool SourceUnchanged(const TPDFAnalyst& analyst);
// Raises ESourceChanged unless SourceUnchanged.
void RequireSourceUnchanged(const TPDFAnalyst& analyst);

// What the front end supplies beyond the range.
struct TDeletionOptions {
    bool PageBookmarks = false;
    bool PagesOnly = false;
    // Writes an unprotected file from an encrypted source (which must have
    // been opened with its owner password) instead of keeping its protection.
    bool Decrypt = false;
    // Writes under a hidden temporary name even where the file system could
    // keep the file nameless until it is complete.
    bool NamedTemporary = false;
    // The platform's default beep after a stop.
    std::function<void()> Beep;
    // True when Escape was pressed since the last query.
    std::function<bool()> EscapePressed;
};

// Writes outputFileName holding every page of the analysed source except
// rangeFirst..rangeLast: fills a document information record from the
// analyst, copies it into a fresh writer and runs the writer. Errors
// propagate with the messages the window shows; a stop returns normally
// (the caller sees it in its own flag) and leaves no output. A source that
// changed since it was loaded raises ESourceChanged, whether found before
// writing, when the output is complete or after a failure, and leaves no
// output.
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
