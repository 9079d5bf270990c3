#include "grid/FilterValues.h"

#include "grid/FilterPattern.h"
#include "grid/GridViewEngine.h"
#include "grid/RomanianText.h"

#include <algorithm>

namespace wtarvel {

std::vector<std::string> filterValues(const GridViewEngine& view, int column) {
    // The engine's values are distinct and in order. Those with line breaks
    // may take another place once the breaks are spaces, or equal another
    // value: they are sorted apart and merged in.
    std::vector<std::string> plain;
    std::vector<std::string> broken;
    for (const CellText value : view.distinctValues(column)) {
        if (value.isNull || value.utf8.empty())
            continue;
        if (value.utf8.find_first_of("\r\n") == std::string_view::npos) {
            plain.emplace_back(value.utf8);
            continue;
        }
        std::string& shown = broken.emplace_back(value.utf8);
        shown.resize(FilterPattern::breaksToSpaces(shown.data(), shown.size()));
    }
    const auto less = [](const std::string& a, const std::string& b) {
        return RomanianText::compare(a, b) < 0;
    };
    std::stable_sort(broken.begin(), broken.end(), less);

    std::vector<std::string> values;
    values.reserve(plain.size() + broken.size());
    auto p = plain.begin();
    auto b = broken.begin();
    bool lastBroken = false;
    while (p != plain.end() || b != broken.end()) {
        const bool fromBroken = p == plain.end() || (b != broken.end() && less(*b, *p));
        std::string& next = fromBroken ? *b++ : *p++;
        // Two plain values are never equal.
        if (!values.empty() && (fromBroken || lastBroken) &&
            RomanianText::equal(values.back(), next))
            continue;
        values.push_back(std::move(next));
        lastBroken = fromBroken;
    }
    return values;
}

} // namespace wtarvel
