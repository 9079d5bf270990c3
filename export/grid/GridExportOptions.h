#pragma once

#include "export/sheet/SheetLimits.h"

namespace wtarvel {

// The options of a grid export; the programs keep the defaults.
struct GridExportOptions {
    bool expand = true;          // expand every group row first
    bool saveAll = true;         // every row, not only the selected ones
    bool useNativeFormat = true; // values in their own types where the editor allows
    // The rows the sheet holds, the header's among them: an export of more
    // rows is refused before anything is written (tests make it small).
    int sheetRows = SheetMaxRows;
};

} // namespace wtarvel
