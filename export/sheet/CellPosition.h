#pragma once

namespace wtarvel {

// One cell's column and row (from 0).
struct CellPosition {
    int column = 0;
    int row = 0;

    bool operator==(const CellPosition&) const = default;
};

} // namespace wtarvel
