/*
 * Builds A1-style names by appending pieces to one output string. The public methods that return a
 * string start an empty one and pass it to the append helpers, so columns and rows are formatted
 * in one place. Indexes are zero-based and are not range-checked here.
 */
#include "export/xlsx/CellReference.h"

#include <charconv>

namespace wtarvel {

namespace {

void appendColumn(std::string& out, int column) {
    char letters[8];
    int count = 0;
    // Letters come out last first; index 26 is "AA", so each step takes one
    // off after dividing.
    for (int index = column;; index = index / 26 - 1) {
        // Column 27: 27 % 26 gives "B", then 27 / 26 - 1 = 0 gives "A"; reversed below to "AB".
        letters[count++] = static_cast<char>('A' + index % 26);
        if (index < 26)
            break;
    }
    while (count > 0)
        out += letters[--count];
}

void appendRow(std::string& out, int row) {
    char digits[16];
    // Widened before adding one, so the largest int does not overflow.
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(row) + 1);
    out.append(digits, result.ptr);
}

} // namespace

std::string CellReference::columnName(int column) {
    std::string out;
    appendColumn(out, column);
    return out;
}

std::string CellReference::cellName(int column, int row) {
    std::string out;
    appendCellName(out, column, row);
    return out;
}

void CellReference::appendCellName(std::string& out, int column, int row) {
    appendColumn(out, column);
    appendRow(out, row);
}

std::string CellReference::areaName(int left, int top, int right, int bottom) {
    std::string out;
    // Tested before the all-columns case, so a whole sheet becomes "A:XFD" and not "1:1048576".
    if (top == 0 && bottom == MaxRow) {
        appendColumn(out, left);
        out += ':';
        appendColumn(out, right);
    } else if (left == 0 && right == MaxColumn) {
        appendRow(out, top);
        out += ':';
        appendRow(out, bottom);
    } else {
        appendCellName(out, left, top);
        if (left != right || top != bottom) {
            out += ':';
            appendCellName(out, right, bottom);
        }
    }
    return out;
}

} // namespace wtarvel
