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
