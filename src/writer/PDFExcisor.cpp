#include "writer/PDFExcisor.h"

#include <exception>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "records/PDFInfo.h"
#include "records/PDFTypes.h"
#include "records/PDFView.h"
#include "writer/ExcisorRun.h"
#include "writer/OutputFile.h"

namespace {

constexpr const char* kInUseMessage = "このファイルは使用中です。別名で保存してください。";

// Output objects numbered before the table first has to grow, and its step.
constexpr std::uint32_t kTableInitialSize = 100000;
constexpr std::uint32_t kTableDelta = 10000;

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
    try {
        CheckWritable(FileName);
    } catch (const std::exception&) {
        throw Exception(kInUseMessage);
    }
    NumberBase = 3;
    KidList_.clear();
    UnreadableContents_ = 0;
    bool Stopped = false;

    TOutputFile output(FileName,
                       NamedTemporary ? TOutputFile::Kind::Named : TOutputFile::Kind::Unnamed);
    TStream& stream = output.Stream();
    ObjMemManager_ = std::make_unique<TPDFObjMemManager>(kTableInitialSize, kTableDelta);
    stream.WriteText("%PDF-" + Analyst.Version() + "\n");
    ObjMemManager_->Count += 2;  // 1 and 2, the catalog and the page tree root, come last

    std::exception_ptr failure;
    try {
        TExcisorRun run(*this, Analyst, stream);
        Stopped = run.WritePagesAndObjects(FirstPage, LastPage, StopFlag, Progress);
        run.WriteCatalogAndPageTree();
        run.FinishDocument();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (!failure) output.Close();
    } catch (...) {
        failure = std::current_exception();
    }
    ObjMemManager_.reset();
    if (Progress) Progress(0, 100, 100, true);
    if (failure) std::rethrow_exception(failure);  // the output removes its temporary file
    if (Stopped) {
        if (Beep) Beep();
        output.Discard();
        return;
    }
    if (BeforeCommit) BeforeCommit();
    output.Commit();
}
