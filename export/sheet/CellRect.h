#pragma once

namespace wtarvel {

// A range of cells as the grid export maps it: left column and top row
// included, right column and bottom row excluded.
struct CellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }

    bool operator==(const CellRect&) const = default;
};

} // namespace wtarvel
