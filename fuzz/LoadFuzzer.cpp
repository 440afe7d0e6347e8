// Loads any bytes as a source PDF file, then lists its pages and reads each
// page's media box, as the load does for the first page and the window for
// the pages it shows.
//
// Contract: nothing escapes but the system's own error types (Exception and
// its kinds); no crash, no sanitizer report, no hang, and no allocation out
// of proportion to the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

void ListPagesAndBoxes(TPDFAnalyst& analyst) {
    TStringList pages;
    analyst.GetPageList(&pages);
    std::string text;
    TPDFBox box;
    for (const std::string& page : pages) {
        // Every listed page is a valid object number.
        if (!analyst.IsValidNumberText(page)) std::abort();
        analyst.GetMediaBox(TokenToIntDef(page, -1), text);
        ParseBox(text, box);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFuzzFile file;
    file.Assign(data, size);

    // The box parser takes any text; the input itself is as good as any.
    TPDFBox box;
    ParseBox(std::string_view(reinterpret_cast<const char*>(data), size), box);

    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(file.Path());
    } catch (const Exception&) {
        return 0;  // a refused file
    }
    try {
        ListPagesAndBoxes(analyst);
    } catch (const Exception&) {
        // A damaged page tree may end the listing with an error.
    }
    return 0;
}
