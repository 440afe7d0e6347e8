// Writes the output of any loadable input: the deletion use case that the
// window and the command line run, for a range and options derived from the
// input's own bytes (so that a crasher replays the same run).
//
// Contract: nothing escapes but the system's own error types (Exception and
// its kinds); no crash, no sanitizer report, no hang, and no allocation out
// of proportion to the input. A run that fails leaves no output; a run that
// succeeds leaves an output that the analyst loads again, whose page tree
// lists as many pages as its count says.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "writer/Deletion.h"

namespace {

bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

void CheckOutput(const std::string& path) {
    TPDFAnalyst output;
    try {
        output.LoadFromFile(path);
    } catch (const Exception&) {
        std::abort();  // the writer made a file its own reader refuses
    }
    TStringList pages;
    output.GetPageList(&pages);
    if (static_cast<std::int64_t>(pages.size()) != output.PageCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFuzzFile file;
    file.Assign(data, size);
    const std::string output = FuzzOutputFolder() + "/out.pdf";
    ::unlink(output.c_str());

    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(file.Path());
    } catch (const Exception&) {
        return 0;
    }
    if (analyst.Encrypted() || analyst.PageCount() < 1) return 0;

    // A range as the page-range dialog would accept it.
    const std::uint32_t hash = FuzzHash(data, size);
    const auto pages = static_cast<std::uint32_t>(analyst.PageCount());
    const auto first = static_cast<std::int32_t>(1 + hash % pages);
    const auto last = static_cast<std::int32_t>(1 + (hash >> 8) % pages);
    const TPageRangeCheck range =
        CheckPageRange(std::to_string(first), std::to_string(last), analyst.PageCount());
    if (!range.Accepted()) return 0;

    TDeletionOptions options;
    options.PageBookmarks = (hash & 0x80000000u) != 0;
    const bool stop = false;
    try {
        RunDeletion(analyst, output, range.First, range.Last, &stop, nullptr, options);
    } catch (const Exception&) {
        if (FileExists(output)) std::abort();
        return 0;
    }
    CheckOutput(output);
    return 0;
}
