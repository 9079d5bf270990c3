#include "export/sheet/Sheet.h"

#include "export/sheet/SheetLimits.h"
#include "export/sheet/Workbook.h"

#include <algorithm>

namespace wtarvel {

namespace {

// Lower case for the letters a sheet name is likely to hold: Latin (with
// the Romanian letters), Greek and Cyrillic. Other characters compare as
// they are.
char16_t foldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    // The multiplication sign 0x00D7 sits among the capitals but is no letter; adding 32 would
    // turn it into the division sign.
    if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0391 && c <= 0x03AB) ||
        (c >= 0x0410 && c <= 0x042F))
        return static_cast<char16_t>(c + 32);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 80);
    // Capitals are even here, each followed by its small letter. 0x0130, the dotted capital I, is
    // left out because its neighbour is the dotless small i, a different letter.
    if (c >= 0x0100 && c <= 0x0137 && c % 2 == 0 && c != 0x0130)
        return static_cast<char16_t>(c + 1);
    // In this range the capitals are odd: 0x0139 pairs with 0x013A. From 0x014A on they are even
    // again.
    if (c >= 0x0139 && c <= 0x0148 && c % 2 == 1)
        return static_cast<char16_t>(c + 1);
    if (c >= 0x014A && c <= 0x0177 && c % 2 == 0)
        return static_cast<char16_t>(c + 1);
    if ((c == 0x0179 || c == 0x017B || c == 0x017D))
        return static_cast<char16_t>(c + 1);
    if (c >= 0x0218 && c <= 0x021B && c % 2 == 0)
        return static_cast<char16_t>(c + 1);
    return c;
}

bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return std::ranges::equal(a, b,
                              [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

bool isForbiddenInName(char16_t c) {
    switch (c) {
    case 0:
    case 3:
    case u'*':
    case u'/':
    case u':':
    case u'?':
    case u'[':
    case u'\\':
    case u']':
        return true;
    default:
        return false;
    }
}

} // namespace

Sheet::Sheet(Workbook& workbook, std::u16string caption)
    : workbook_(&workbook), caption_(std::move(caption)) {}

void Sheet::setCaption(const std::u16string& caption) {
    // A name that differs only in case keeps the present caption and does not mark the workbook
    // modified.
    if (equalsIgnoringCase(caption, caption_))
        return;
    caption_ = caption;
    workbook_->markModified();
}

std::u16string Sheet::normalizedName(const std::u16string& name) {
    std::u16string result = name;
    // Each forbidden character becomes one space, so the length is unchanged when it is measured
    // below.
    for (char16_t& c : result) {
        if (isForbiddenInName(c))
            c = u' ';
    }
    if (result.size() > MaxCaptionLength) {
        // Never between the two halves of a surrogate pair.
        const bool splitsPair =
            result[MaxCaptionLength - 1] >= 0xD800 && result[MaxCaptionLength - 1] <= 0xDBFF &&
            result[MaxCaptionLength] >= 0xDC00 && result[MaxCaptionLength] <= 0xDFFF;
        result.resize(MaxCaptionLength - (splitsPair ? 1 : 0));
    }
    // Apostrophes are stripped at both ends only, and after the cut, so the result can be shorter
    // than the limit. A name of nothing but apostrophes, or an empty one, gives an empty string.
    const std::size_t first = result.find_first_not_of(u'\'');
    if (first == std::u16string::npos)
        return {};
    const std::size_t last = result.find_last_not_of(u'\'');
    return result.substr(first, last - first + 1);
}

SheetColumn& Sheet::column(int index) {
    auto it = columns_.find(index);
    if (it == columns_.end()) {
        it = columns_.try_emplace(index, index, defaultColumnWidth_, workbook_->defaultCellStyle())
                 .first;
    }
    return it->second;
}

const SheetColumn* Sheet::findColumn(int index) const {
    auto it = columns_.find(index);
    return it == columns_.end() ? nullptr : &it->second;
}

namespace {

auto rowLowerBound(auto& rows, int index) {
    return std::lower_bound(rows.begin(), rows.end(), index,
                            [](const SheetRow& row, int i) { return row.index() < i; });
}

} // namespace

// Returns the row, inserting it in sorted place if it is missing. An insertion can move other
// rows, so do not keep a returned reference across calls that may add one.
SheetRow& Sheet::row(int index) {
    // Mostly the row met last, or the one after it.
    if (lastRow_ < rows_.size()) {
        if (rows_[lastRow_].index() == index)
            return rows_[lastRow_];
        if (lastRow_ + 1 < rows_.size() && rows_[lastRow_ + 1].index() == index)
            return rows_[++lastRow_];
    }
    // An index beyond the last row is appended, which keeps the order without a search.
    if (rows_.empty() || rows_.back().index() < index) {
        rows_.emplace_back(index, defaultRowHeight_, workbook_->defaultCellStyle());
        lastRow_ = rows_.size() - 1;
        return rows_.back();
    }
    const auto it = rowLowerBound(rows_, index);
    // This is also where a missing row will be inserted. With rows 2, 5 and 9, asking for 7 gives
    // position 2; row 7 goes there and 9 moves up.
    lastRow_ = static_cast<std::size_t>(it - rows_.begin());
    if (it != rows_.end() && it->index() == index)
        return *it;
    return *rows_.emplace(it, index, defaultRowHeight_, workbook_->defaultCellStyle());
}

void Sheet::setRowCountHint(int count) {
    if (count > 0)
        rows_.reserve(static_cast<std::size_t>(std::min(count, SheetMaxRows)));
}

const SheetRow* Sheet::findRow(int index) const {
    const auto it = rowLowerBound(rows_, index);
    // The search gives the first row not below the index, which may be a later one, so the index
    // is checked as well.
    return it == rows_.end() || it->index() != index ? nullptr : &*it;
}

void Sheet::releaseRows() {
    // Must come before the rows are cleared, because clearing them drops references to strings.
    // The arena follows last, when no row uses it any more.
    workbook_->strings().keepUnreferenced();
    rows_.clear();
    lastRow_ = 0;
    cellArena_.reuse();
}

Cell& Sheet::cell(int column, int row) {
    return this->row(row).cell(column, workbook_->defaultCellStyle(), cellArena_, cellsPerRowHint_);
}

const Cell* Sheet::findCell(int column, int row) const {
    const SheetRow* r = findRow(row);
    return r ? r->findCell(column) : nullptr;
}

void Sheet::addMergedArea(const MergedArea& area) {
    // A single cell needs no merging, and an area that overlaps an earlier one is dropped below,
    // so the first one added wins.
    if (area.isSingleCell())
        return;
    const auto intersects = [&](const MergedArea& other) {
        return other.left <= area.right && area.left <= other.right && other.top <= area.bottom &&
               area.top <= other.bottom;
    };
    // No stored area is taller than tallestMerge_, so one that starts further up cannot reach the
    // new area. With a tallest of 3 and a top of 10 the search starts at row 8, whose area could
    // cover 8 to 10.
    for (auto it = mergedByTop_.lower_bound(area.top - tallestMerge_ + 1);
         it != mergedByTop_.end() && it->first <= area.bottom; ++it) {
        if (intersects(mergedCells_[it->second]))
            return;
    }
    // The size before the push is the index the new area will have in mergedCells_.
    mergedByTop_.emplace(area.top, mergedCells_.size());
    tallestMerge_ = std::max(tallestMerge_, area.rowCount());
    mergedCells_.push_back(area);
}

void Sheet::setFrozenPanes(int column, int row) {
    frozenColumn_ = column;
    frozenRow_ = row;
}

void Sheet::setSelection(std::vector<CellArea> areas, CellPosition focusedCell) {
    selection_ = std::move(areas);
    focusedCell_ = focusedCell;
}

} // namespace wtarvel
