#include "export/grid/ExportItem.h"

#include <algorithm>

namespace wtarvel {

void ExportItems::reserve(std::size_t dataRows, std::size_t cellsPerRow) {
    m_rows.reserve(dataRows);
    m_cellStyles.reserve(dataRows * cellsPerRow);
}

void ExportItems::add(ExportItem item) {
    StoredItem stored{item, -1};
    if (!item.text.empty()) {
        stored.text = static_cast<int>(m_texts.size());
        m_texts.push_back(std::move(item.text));
    }
    m_others.push_back(stored);
}

void ExportItems::addDataRow(const DataRow& row, const std::vector<int>& styles) {
    m_rows.push_back(StoredRow{row, m_others.size()});
    m_cellStyles.insert(m_cellStyles.end(), styles.begin(), styles.end());
}

void ExportItems::clear() {
    m_others = {};
    m_texts = {};
    m_rows = {};
    m_cellStyles = {};
}

ExportItem ExportItems::other(std::size_t index) const {
    const StoredItem& stored = m_others[index];
    return ExportItem{stored.place, stored.text >= 0
                                        ? m_texts[static_cast<std::size_t>(stored.text)]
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
