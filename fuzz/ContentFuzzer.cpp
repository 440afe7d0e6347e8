// Reads any bytes as a page's content stream for the names of the resources
// it uses, as the writer does to keep only the resources a kept page draws
// with.
//
// Contract: nothing is raised at all; every name found is a name, with its
// slash; no more names are found than the content has bytes; reading the
// same content again finds nothing new. No crash, no sanitizer report, no
// hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "writer/ContentScanner.h"

namespace {

std::size_t NameCount(const TUsedNames& used) {
    std::size_t count = 0;
    for (const auto& names : used.Names) count += names.size();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    TUsedNames used;
    ScanContentResources(content, used);
    const std::size_t count = NameCount(used);
    if (count > size) std::abort();
    for (const auto& names : used.Names)
        for (const std::string& name : names)
            if (name.empty() || name[0] != '/') std::abort();
    ScanContentResources(content, used);
    if (NameCount(used) != count) std::abort();
    return 0;
}
