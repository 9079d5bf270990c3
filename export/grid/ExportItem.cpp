#include "export/grid/ExportItem.h"

#include <algorithm>

namespace wtarvel {

void ExportItems::reserve(std::size_t dataRows, std::size_t cellsPerRow) {
    rows_.reserve(dataRows);
    cellStyles_.reserve(dataRows * cellsPerRow);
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
    rows_.push_back(StoredRow{row, others_.size()});
    cellStyles_.insert(cellStyles_.end(), styles.begin(), styles.end());
}

void ExportItems::clear() {
    others_ = {};
    texts_ = {};
    rows_ = {};
    cellStyles_ = {};
}

ExportItems::Cursor::Cursor(const ExportItems& items, const std::vector<ColumnPattern>& patterns,
                            int patternHeight)
    : items_(items), patterns_(patterns), patternHeight_(patternHeight) {
    cell_.kind = ExportItem::Kind::Data;
}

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
            cell_.style = items_.cellStyles_[nextStyle_++];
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
    return PixelRect{
        std::max(pattern.left, row.indentEnd), row.top + row.height * (pattern.top / height),
        std::max(pattern.right, row.indentEnd), row.top + row.height * (pattern.bottom / height)};
}

} // namespace wtarvel
