/*
 * Runs one page-deletion pass and decides whether its output takes its name. The file-writing
 * Execute overloads check the target, open a TOutputFile and write through WriteDocument. They
 * commit only when nothing failed and no stop came. The stream overload writes into the caller's
 * stream and leaves discarding to it. WriteDocument checks the source's protection, resets the
 * per-run state and builds the object table. It writes the header, reserves numbers 1 and 2, then
 * has a TExcisorRun write pages and objects, catalog and page tree, and the finish, in that order.
 */
#include "writer/PDFExcisor.h"

#include <exception>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "records/PDFInfo.h"
#include "records/PDFTypes.h"
#include "records/PDFView.h"
#include "text/Messages.h"
#include "writer/ExcisorRun.h"
#include "writer/OutputFile.h"

namespace {

// Raised in place of whatever CheckWritable reported, so that every failure to reach the target
// gives this one message.
constexpr const char* kInUseMessage = "このファイルは使用中です。別名で保存してください。";

// Output objects numbered before the table first has to grow, and its step.
constexpr std::uint32_t kTableInitialSize = 100000;
constexpr std::uint32_t kTableDelta = 10000;

// A locked or refused source is never written; one that does not allow
// deleting pages only when its owner opened it, and unprotected only then.
void CheckProtection(const TPDFAnalyst& analyst, bool decrypt) {
    // An unencrypted source passes. Otherwise the checks run in order, and the first one that
    // fails raises: a refusal text, a locked source, no page-deletion permission, then decrypting
    // without owner access.
    if (!analyst.Encrypted()) return;
    if (!analyst.EncryptionRefusal().empty()) throw Exception(analyst.EncryptionRefusal());
    if (analyst.Locked()) throw Exception(msg::Encrypted.Japanese);
    if (!analyst.MayDeletePages()) throw Exception(msg::DeleteNotPermitted.Japanese);
    if (decrypt && !analyst.Security()->OwnerAccess())
        throw Exception(msg::DecryptNeedsOwner.Japanese);
}

}  // namespace

TPDFExcisor::TPDFExcisor() {
    DocInfo_ = std::make_unique<TPDFDocInfo>();
    DocView_ = std::make_unique<TPDFDocView>();
    OutLines_ = std::make_unique<TPDFOutLineManager>();
}

TPDFExcisor::~TPDFExcisor() = default;

void TPDFExcisor::Execute(TPDFAnalyst& Analyst, const std::string& FileName, std::int32_t FirstPage,
                          std::int32_t LastPage, const bool* StopFlag,
                          const TPDFProgressProc& Progress) {
    // Keeps each page outside FirstPage..LastPage. For 10 pages and 3..5 it keeps 1, 2, 6, 7, 8,
    // 9, 10. When FirstPage exceeds LastPage, every page is kept.
    TKeptPages kept;
    for (std::int32_t page = 1; page <= Analyst.PageCount(); ++page)
        if (page < FirstPage || page > LastPage) kept.push_back(page);
    Execute(Analyst, FileName, kept, StopFlag, Progress);
}

void TPDFExcisor::Execute(TPDFAnalyst& Analyst, const std::string& FileName,
                          const TKeptPages& KeptPages, const bool* StopFlag,
                          const TPDFProgressProc& Progress) {
    try {
        CheckWritable(FileName);
    } catch (const std::exception&) {
        throw Exception(kInUseMessage);
    }
    TOutputFile output(FileName,
                       NamedTemporary ? TOutputFile::Kind::Named : TOutputFile::Kind::Unnamed);
    // A failure is held rather than thrown at once, so that the final progress call is always made
    // first.
    bool Stopped = false;
    std::exception_ptr failure;
    try {
        Stopped = WriteDocument(Analyst, output.Stream(), KeptPages, StopFlag, Progress);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Close is skipped after a failure; an error raised by Close itself is held the same way.
        if (!failure) output.Close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (Progress) Progress(0, 100, 100, true);
    if (failure) std::rethrow_exception(failure);  // the output removes its temporary file
    // After a stop the temporary file is removed and the target is left untouched.
    if (Stopped) {
        if (Beep) Beep();
        output.Discard();
        return;
    }
    // An error raised here skips Commit, and the output's destructor removes the temporary file.
    if (BeforeCommit) BeforeCommit();
    output.Commit();
}

bool TPDFExcisor::Execute(TPDFAnalyst& Analyst, TStream& Output, const TKeptPages& KeptPages,
                          const bool* StopFlag, const TPDFProgressProc& Progress) {
    bool Stopped = false;
    std::exception_ptr failure;
    try {
        // The same holding of failures as the file overload, but without Close: the stream belongs
        // to the caller.
        Stopped = WriteDocument(Analyst, Output, KeptPages, StopFlag, Progress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (Progress) Progress(0, 100, 100, true);
    if (failure) std::rethrow_exception(failure);
    if (Stopped && Beep) Beep();
    return Stopped;
}

bool TPDFExcisor::WriteDocument(TPDFAnalyst& Analyst, TStream& stream, const TKeptPages& KeptPages,
                                const bool* StopFlag, const TPDFProgressProc& Progress) {
    CheckProtection(Analyst, Decrypt);
    // Numbers 1 and 2 are reserved for the catalog and the page tree root, so transferred objects
    // start at 3.
    NumberBase = 3;
    KidList_.clear();
    UnreadableContents_ = 0;
    ObjMemManager_ = std::make_unique<TPDFObjMemManager>(kTableInitialSize, kTableDelta);
    // The table lives only while the document is written, also on an error.
    struct TTableReset {
        std::unique_ptr<TPDFObjMemManager>& Table;
        ~TTableReset() { Table.reset(); }
    } reset{ObjMemManager_};
    stream.WriteText("%PDF-" + Analyst.Version() + "\n");
    // Skips the two reserved entries; they are written last.
    ObjMemManager_->Count += 2;  // 1 and 2, the catalog and the page tree root, come last

    TExcisorRun run(*this, Analyst, stream);
    const bool stopped = run.WritePagesAndObjects(KeptPages, StopFlag, Progress);
    run.WriteCatalogAndPageTree();
    run.FinishDocument();
    return stopped;
}
