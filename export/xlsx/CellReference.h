#pragma once

#include <string>

namespace wtarvel {

// A1-style references of cells and areas, zero-based indexes in.
class CellReference {
  public:
    static constexpr int MaxColumn = 16383; // "XFD"
    static constexpr int MaxRow = 1048575;  // "1048576"

    // Bijective base 26: 0 "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA".
    static std::string columnName(int column);
    // "B3" for column 1, row 2.
    static std::string cellName(int column, int row);
    // "A1:E120", or the single cell when first and last coincide; an area of
    // all rows is written as columns ("A:C"), one of all columns as rows
    // ("1:5").
    static std::string areaName(int left, int top, int right, int bottom);
    // Appends the cell's name without building a temporary string.
    static void appendCellName(std::string& out, int column, int row);
};

} // namespace wtarvel
