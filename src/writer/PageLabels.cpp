// Labels for the kept pages that read as the source's: a new range wherever
// the next kept page does not continue the previous one's numbering.

#include <algorithm>

#include "writer/Planning.h"

std::optional<TPdfValue> PlanPageLabels(TSourceReader& source, const TPdfValue& catalog,
                                        const std::vector<std::int32_t>& keptPageNumbers) {
    std::vector<std::pair<std::int32_t, TPdfValue>> ranges;
    // Entries whose key is not an integer are dropped.
    ForEachTreeEntry(source, catalog.Find("/PageLabels"), "/Nums",
                     [&ranges](const TPdfValue& key, const TPdfValue& value) {
                         if (const auto index = key.Integer()) ranges.emplace_back(*index, value);
                     });
    if (ranges.empty()) return std::nullopt;
    // Stable sorting keeps tree order among equal keys, and upper_bound below needs the keys
    // ascending.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TPdfValue numbers = TPdfValue::MakeArray();
    std::string lastStyle, lastPrefix;
    std::int64_t lastValue = 0;
    for (std::size_t m = 0; m < keptPageNumbers.size(); ++m) {
        const std::int32_t index = keptPageNumbers[m] - 1;
        // Finds the first range starting after index; the one before it is the range covering this
        // page.
        const auto range =
            std::upper_bound(ranges.begin(), ranges.end(), index,
                             [](std::int32_t i, const auto& entry) { return i < entry.first; });
        // A page before every range gets decimal style, numbered by its source page.
        std::string style = "/D", prefix;
        std::int64_t value = index + 1;
        if (range != ranges.begin()) {
            TParsedRef holder;
            const TPdfValue* label = source.Resolve(&std::prev(range)->second, holder);
            const TPdfValue* s = label != nullptr ? label->Find("/S") : nullptr;
            const TPdfValue* p = label != nullptr ? label->Find("/P") : nullptr;
            const TPdfValue* st = label != nullptr ? label->Find("/St") : nullptr;
            // A /S that is not a name gives no style, and a /P that is not a string gives no
            // prefix.
            style = s != nullptr && s->Is(TPdfKind::Name) ? s->Text : "";
            prefix = p != nullptr && p->Is(TPdfKind::String) ? p->Text : "";
            // For a range starting at index 4 with /St 10, index 6 gets 10 + 6 - 4 = 12.
            value =
                (st != nullptr ? st->Integer().value_or(1) : 1) + index - std::prev(range)->first;
        }
        // Continues the previous label when style and prefix match and the number is one more.
        // Kept source pages 1, 2, 5 in decimal from index 0 give 1, 2, 5. Since 5 is not 3, output
        // page 2 starts a new range with /St 5.
        if (m > 0 && style == lastStyle && prefix == lastPrefix && value == lastValue + 1) {
            lastValue = value;
            continue;
        }
        TPdfValue label = TPdfValue::MakeDictionary();
        if (!style.empty()) label.Set("/S", TPdfValue::MakeName(style));
        if (!prefix.empty()) label.Set("/P", TPdfValue::MakeString(prefix));
        // /St is written only when it differs from 1.
        if (value != 1) label.Set("/St", TPdfValue::MakeAtom(std::to_string(value)));
        // The key is the output page index m, not the source index.
        numbers.Items.push_back(TPdfValue::MakeAtom(std::to_string(m)));
        numbers.Items.push_back(std::move(label));
        lastStyle = style;
        lastPrefix = prefix;
        lastValue = value;
    }
    TPdfValue tree = TPdfValue::MakeDictionary();
    tree.Set("/Nums", std::move(numbers));
    return tree;
}
