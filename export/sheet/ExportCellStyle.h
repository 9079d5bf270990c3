#pragma once

#include "export/sheet/CellFont.h"
#include "export/sheet/CellStyle.h"
#include "export/sheet/Color.h"
#include "export/sheet/Pool.h"

#include <array>
#include <string>

namespace wtarvel {

enum class TextAlignment { catLeft, catCenter, catRight };
// atvDefault leaves the choice to the builder.
enum class TextAlignmentVert { atvDefault, atvTop, atvCenter, atvBottom };
// Kept in the record; the builder always fills solid.
enum class BrushStyle { cbsClear, cbsSolid };

// One edge of a cell as the grid export describes it.
struct CellBorder {
    bool isDefault = false; // true: no border of the export's own on this side
    int width = 0;          // 0, 1, 2 or 3
    Color color = 0;
};

// The look of one cell as the grid export computes it, passed by value. A
// value-initialised record is all zeros (black colours, left, no borders).
struct ExportCellStyle {
    TextAlignment alignText = TextAlignment::catLeft;
    TextAlignmentVert alignTextVert = TextAlignmentVert::atvDefault;
    std::array<CellBorder, 4> borders{}; // left, top, right, bottom
    Color brushBkColor = 0;
    Color brushFgColor = 0;
    BrushStyle brushStyle = BrushStyle::cbsClear;
    int fontCharset = 0;
    Color fontColor = 0;
    std::u16string fontName;
    int fontSize = 0; // points
    FontStyles fontStyle;
    // Empty in records that the export builds; the builder fills it with the
    // interned style when the record is registered.
    PoolRef<CellStyle> reference;
    bool singleLine = false; // true: the text stays on one line
};

} // namespace wtarvel
