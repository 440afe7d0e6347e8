#pragma once
// The page-deletion writer: writes a new PDF file holding every page of an
// analysed source file except one contiguous range. The kept pages and every
// object their resources and contents reach are copied under new numbers
// inside a frame of the writer's own: catalog (1), flat page tree (2), the
// document information and a classic cross-reference table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Persistent.h"

class TPDFAnalyst;
class TStream;
class TPDFDocInfo;
class TPDFDocView;
class TPDFObjMemManager;
class TPDFOutLineManager;
class TExcisorRun;

// Called with the minimum, the maximum, the position and a finished flag;
// once per transferred object and once more, finished, when a run ends.
using TPDFProgressProc =
    std::function<void(std::int32_t Min, std::int32_t Max, std::int32_t Position, bool Finished)>;

// The source pages to keep, counted from 1, ascending, each once.
using TKeptPages = std::vector<std::int32_t>;

class TPDFExcisor : public TPersistent {
  public:
    TPDFExcisor();
    ~TPDFExcisor() override;

    // Writes FileName from Analyst without the pages FirstPage..LastPage
    // (counted from 1, both inclusive). The file appears only when it is
    // complete: it is written under a temporary name in the same folder and
    // renamed at the end, so an error or a stop leaves any earlier file of
    // that name as it was. A stop (the flag at StopFlag, or Escape) is seen
    // after each transferred object; Execute then returns normally and
    // writes nothing. Errors propagate after the final progress call.
    void Execute(TPDFAnalyst& Analyst, const std::string& FileName, std::int32_t FirstPage,
                 std::int32_t LastPage, const bool* StopFlag, const TPDFProgressProc& Progress);
    // The same for any set of kept pages: every other page is deleted.
    void Execute(TPDFAnalyst& Analyst, const std::string& FileName, const TKeptPages& KeptPages,
                 const bool* StopFlag, const TPDFProgressProc& Progress);
    // Writes the document straight into Output, which the caller made and
    // owns (standard output, a device, a file it renames itself): nothing
    // is checked, created, renamed or removed here. Returns true after a
    // stop; what was written by then is the caller's to discard.
    bool Execute(TPDFAnalyst& Analyst, TStream& Output, const TKeptPages& KeptPages,
                 const bool* StopFlag, const TPDFProgressProc& Progress);

    // Output number of the first transfer-table entry; Execute sets it to 3.
    std::int32_t NumberBase = 0;
    // Adds one bookmark per kept page under an item named after the source.
    bool PageBookmarks = false;
    // Writes the bare pages only: four-entry page objects and the plain
    // frame, without annotations, forms, outline and labels.
    bool PagesOnly = false;
    // An encrypted source is written unprotected; allowed only when it was
    // opened with its owner password (Execute raises otherwise). Without
    // it, the output keeps the source's encryption: the same dictionary,
    // passwords and permissions, every string and stream encrypted again.
    bool Decrypt = false;

    TPDFOutLineManager& OutLines() { return *OutLines_; }
    // Output page object numbers as decimal text, in page order.
    const std::vector<std::string>& KidList() const { return KidList_; }
    // Filled by the caller (Assign) before Execute; written as /Info.
    TPDFDocInfo& DocInfo() { return *DocInfo_; }
    // Written into the catalog; the defaults add nothing.
    TPDFDocView& DocView() { return *DocView_; }
    // How many content streams the last Execute could not read (an unknown
    // filter, damaged data): the resources they draw with were kept whole.
    std::int32_t UnreadableContents() const { return UnreadableContents_; }

    // The platform's default beep, sounded after a stop (none: silent).
    std::function<void()> Beep;
    // True when Escape was pressed since the last query (none: never).
    std::function<bool()> EscapePressed;
    // Called once the output is complete, before it takes its name; an
    // error raised there leaves no output and propagates.
    std::function<void()> BeforeCommit;
    // Writes under a hidden temporary name even where the file system could
    // keep the file nameless until it is complete.
    bool NamedTemporary = false;

  private:
    friend class TExcisorRun;

    // The header, the pages and objects, and the frame; true after a stop.
    bool WriteDocument(TPDFAnalyst& Analyst, TStream& Output, const TKeptPages& KeptPages,
                       const bool* StopFlag, const TPDFProgressProc& Progress);

    // Declared in reverse order of destruction: the table (left only by an
    // interrupted run), DocInfo, DocView, KidList and, last, OutLines.
    std::unique_ptr<TPDFOutLineManager> OutLines_;
    std::vector<std::string> KidList_;
    std::unique_ptr<TPDFDocView> DocView_;
    std::unique_ptr<TPDFDocInfo> DocInfo_;
    std::unique_ptr<TPDFObjMemManager> ObjMemManager_;
    std::int32_t UnreadableContents_ = 0;
};
