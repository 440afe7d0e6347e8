#include "PageList.h"

#include <algorithm>
#include <limits>

#include "analysis/PDFAnalyst.h"
#include "text/Messages.h"

namespace cli {

namespace {

// One end of a range as written, and the page it names.
struct TPageEnd {
    std::int32_t Page = -1;
    bool Relative = false;  // "z" or "rN": its page depends on the file
    bool Valid = true;
};

// "z", "rN" or a number read as the dialog reads its fields (not an
// integer, or -1, is no page).
TPageEnd ReadPageEnd(std::string_view text, std::int32_t pageCount) {
    if (text == "z") return {pageCount, true, true};
    if (text.size() > 1 && text[0] == 'r' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::int32_t back = TokenToIntDef(text.substr(1), -1);
        if (back < 0) return {-1, true, false};
        return {static_cast<std::int32_t>(static_cast<std::int64_t>(pageCount) + 1 - back), true,
                true};
    }
    const std::int32_t page = TokenToIntDef(text, -1);
    return {page, false, page != -1};
}

struct TRange {
    std::int32_t First;
    std::int32_t Last;
    bool Relative;
};

}  // namespace

namespace {

TPageSelection CheckList(std::string_view list, std::int32_t pageCount, bool listKept) {
    TPageSelection selection;
    auto refuse = [&selection](const TMessage& message, bool malformed) {
        selection.Message = Say(message);
        selection.Malformed = malformed;
        return selection;
    };

    // The checks run in the dialog's order over the whole list: integers,
    // not below 1, not above the count; then overlaps and every page.
    std::vector<std::pair<TPageEnd, TPageEnd>> items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        const std::string_view item = list.substr(start, comma - start);
        // "A-B" or a single "A", as the dialog's two fields; a leading minus
        // belongs to the first number.
        const auto dash = item.find('-', 1);
        const std::string_view first = dash == std::string_view::npos ? item : item.substr(0, dash);
        const std::string_view last = dash == std::string_view::npos ? item : item.substr(dash + 1);
        items.emplace_back(ReadPageEnd(first, pageCount), ReadPageEnd(last, pageCount));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    for (const auto& [a, b] : items)
        if (!a.Valid || !b.Valid) return refuse(msg::NotAnInteger, true);
    for (const auto& [a, b] : items)
        if (a.Page < 1 || b.Page < 1) return refuse(msg::PageTooSmall, false);
    for (const auto& [a, b] : items)
        if (a.Page > pageCount || b.Page > pageCount) return refuse(msg::PageTooLarge, false);

    std::vector<TRange> ranges;
    for (const auto& [a, b] : items)
        ranges.push_back(
            TRange{std::min(a.Page, b.Page), std::max(a.Page, b.Page), a.Relative || b.Relative});
    std::sort(ranges.begin(), ranges.end(),
              [](const TRange& x, const TRange& y) { return x.First < y.First; });
    std::int64_t deleted = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Numbers that overlap are wrong in any file; "z" or "rN" that meet
        // another range do so only in this one.
        if (i > 0 && ranges[i].First <= ranges[i - 1].Last)
            return refuse(msg::RangesOverlap, !ranges[i].Relative && !ranges[i - 1].Relative);
        deleted += ranges[i].Last - ranges[i].First + 1;
    }
    if (deleted == pageCount) return refuse(msg::EveryPage, false);
    if (!listKept) return selection;

    std::size_t next = 0;
    for (std::int32_t page = 1; page <= pageCount; ++page) {
        while (next < ranges.size() && ranges[next].Last < page) ++next;
        if (next == ranges.size() || page < ranges[next].First) selection.Kept.push_back(page);
    }
    return selection;
}

}  // namespace

TPageSelection SelectPages(std::string_view list, std::int32_t pageCount) {
    return CheckList(list, pageCount, true);
}

TPageSelection CheckPageListSyntax(std::string_view list) {
    TPageSelection selection = CheckList(list, std::numeric_limits<std::int32_t>::max(), false);
    if (!selection.Malformed) selection.Message.clear();
    return selection;
}

}  // namespace cli
