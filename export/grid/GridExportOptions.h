#pragma once

namespace wtarvel {

// The options of a grid export; the programs keep the defaults.
struct GridExportOptions {
    bool expand = true;          // expand every group row first
    bool saveAll = true;         // every row, not only the selected ones
    bool useNativeFormat = true; // values in their own types where the editor allows
};

} // namespace wtarvel
