/*
 * Holds an export's items compactly and replays them in the order they were added. A data row is
 * stored once, with its place and the start of its style numbers; its cells are made from the
 * column patterns as the cursor walks. Everything else is kept as separate items, with their texts
 * in a list of their own. Each row remembers how many of those came before it, which lets the
 * cursor interleave the two lists.
 */
#include "export/grid/ExportItem.h"

#include <algorithm>

namespace wtarvel {

void ExportItems::reserve(std::size_t dataRows) {
    rows_.reserve(dataRows);
}

void ExportItems::add(ExportItem item) {
    StoredItem stored{item, -1};
    if (!item.text.empty()) {
        stored.text = static_cast<int>(texts_.size());
        texts_.push_back(std::move(item.text));
    }
    others_.push_back(stored);
}

void ExportItems::addDataRow(const DataRow& row, const std::vector<int>& styles) {
    rows_.push_back(StoredRow{row, static_cast<std::uint32_t>(others_.size()), styleSet(styles)});
}

std::uint32_t ExportItems::styleSet(const std::vector<int>& styles) {
    const auto holds = [&](const StyleSet& set) {
        return set.size == styles.size() &&
               std::equal(styles.begin(), styles.end(), styleSets_.begin() + set.start);
    };
    // Two recent sets are tried before the map, so rows alternating between two sets need only
    // comparisons. On a miss the swap has put the older set in slot 0, where it is overwritten.
    if (holds(recentSets_[0]))
        return recentSets_[0].start;
    std::swap(recentSets_[0], recentSets_[1]);
    if (!holds(recentSets_[0])) {
        const auto [it, added] =
            styleSetStarts_.try_emplace(styles, static_cast<std::uint32_t>(styleSets_.size()));
        if (added)
            styleSets_.insert(styleSets_.end(), styles.begin(), styles.end());
        recentSets_[0] = StyleSet{it->second, static_cast<std::uint32_t>(styles.size())};
    }
    return recentSets_[0].start;
}

void ExportItems::clear() {
    others_ = {};
    texts_ = {};
    rows_ = {};
    styleSets_ = {};
    styleSetStarts_ = {};
    // Reset as well, or a later row could be matched against a start in the emptied styleSets_.
    recentSets_ = {};
}

ExportItems::Cursor::Cursor(const ExportItems& items, const std::vector<ColumnPattern>& patterns,
                            int patternHeight)
    : items_(items), patterns_(patterns), patternHeight_(patternHeight) {
    cell_.kind = ExportItem::Kind::Data;
}

// The result points into the cursor, and a later call may overwrite it.
const ExportItem* ExportItems::Cursor::next() {
    for (; row_ < items_.rows_.size(); ++row_, pattern_ = 0) {
        const StoredRow& row = items_.rows_[row_];
        if (nextOther_ < row.othersBefore)
            return &(other_ = items_.other(nextOther_++));
        if (pattern_ < patterns_.size()) {
            const ColumnPattern& pattern = patterns_[pattern_++];
            cell_.bounds = dataCellBounds(pattern.bounds, patternHeight_, row.place);
            cell_.row = row.place.viewRow;
            cell_.recordTop = row.place.top;
            cell_.column = pattern.column;
            // pattern_ has already moved on, hence the - 1: with styles at 6 the third pattern
            // reads 6 + 3 - 1 = 8. A row's style set needs one entry per pattern, in the patterns'
            // order.
            cell_.style = items_.styleSets_[row.styles + pattern_ - 1];
            return &cell_;
        }
    }
    if (nextOther_ < items_.others_.size())
        return &(other_ = items_.other(nextOther_++));
    return nullptr;
}

ExportItem ExportItems::other(std::size_t index) const {
    const StoredItem& stored = others_[index];
    return ExportItem{stored.place, stored.text >= 0 ? texts_[static_cast<std::size_t>(stored.text)]
                                                     : std::u16string()};
}

PixelRect ExportItems::dataCellBounds(const PixelRect& pattern, int patternHeight,
                                      const DataRow& row) {
    // One line per record: a pattern spanning the whole pattern height spans
    // the whole row.
    const int height = std::max(patternHeight, 1);
    // The integer divisions give whole rows: at pattern height 20 a bottom of 20 gives 1, so a row
    // at 100 of height 18 ends at 118. A column wholly inside the indent shrinks to zero width at
    // indentEnd.
    return PixelRect{
        std::max(pattern.left, row.indentEnd), row.top + row.height * (pattern.top / height),
        std::max(pattern.right, row.indentEnd), row.top + row.height * (pattern.bottom / height)};
}

} // namespace wtarvel
