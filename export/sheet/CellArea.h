#pragma once

namespace wtarvel {

// A rectangle of cells with all four bounds inclusive (column and row
// indexes from 0).
struct CellArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int columnCount() const { return right - left + 1; }
    int rowCount() const { return bottom - top + 1; }
    bool isSingleCell() const { return left == right && top == bottom; }

    bool operator==(const CellArea&) const = default;
};

// An area whose cells show as one.
using MergedArea = CellArea;

} // namespace wtarvel
