#pragma once
// The pages that `delete` removes: a list such as "2-3,7,10-z", where "z" is
// the last page and "r1", "r2"... count from the end. A single range "A-B"
// or "A" (in either order) is checked exactly as the page-range dialog
// checks its two fields, with its messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct TPageSelection {
    // The source pages to keep, counted from 1, ascending; set when accepted.
    std::vector<std::int32_t> Kept;
    // The refusal; empty when the list is accepted.
    std::string Message;
    // True when the list is wrong whatever the file (wrong usage), false
    // when it does not fit this file.
    bool Malformed = false;

    bool Accepted() const { return Message.empty(); }
};

TPageSelection SelectPages(std::string_view list, std::int32_t pageCount);
// Only what is wrong with the list in any file (Malformed set); accepted
// otherwise. Kept stays empty.
TPageSelection CheckPageListSyntax(std::string_view list);

}  // namespace cli
