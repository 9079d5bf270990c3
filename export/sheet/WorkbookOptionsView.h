#pragma once

namespace wtarvel {

// View options of a workbook; its sheets show headers, grid lines, zero
// values, formulas and right-to-left layout as these say.
struct WorkbookOptionsView {
    bool gridLines = true;
    bool cellAutoHeight = true;
    bool showZeros = true;
    bool showFormulas = false;
    bool showHeaders = true; // row and column headers
    bool rightToLeft = false;
    bool showHorizontalScrollBar = true;
    bool showVerticalScrollBar = true;
    bool showSheetTabs = true;
    bool r1c1References = false;
};

} // namespace wtarvel
