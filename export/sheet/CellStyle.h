#pragma once

#include "export/sheet/CellBorders.h"
#include "export/sheet/CellBrush.h"
#include "export/sheet/CellFont.h"
#include "export/sheet/EnumSet.h"
#include "export/sheet/NumberFormat.h"
#include "export/sheet/Pool.h"

#include <cstddef>

namespace wtarvel {

// Numbered from 0 in this order.
enum class HorizontalAlignment {
    ssahGeneral,
    ssahLeft,
    ssahCenter,
    ssahRight,
    ssahFill,
    ssahJustify,
    ssahDistributed,
};

// Numbered from 0 in this order.
enum class VerticalAlignment { ssavTop, ssavCenter, ssavBottom, ssavJustify, ssavDistributed };

// Bits 0 to 3.
enum class CellState { csLocked, csHidden, csShrinkToFit, csWordWrap };
using CellStates = EnumSet<CellState>;

// A cell look of the style pool: alignment, states and references to
// interned parts. Two styles are equal when their fields are equal and their
// parts are the same pool entries.
struct CellStyle {
    HorizontalAlignment alignHorz = HorizontalAlignment::ssahGeneral;
    int alignHorzIndent = 0;
    VerticalAlignment alignVert = VerticalAlignment::ssavBottom;
    PoolRef<CellBorders> borders;
    PoolRef<CellBrush> brush;
    PoolRef<NumberFormat> dataFormat;
    PoolRef<CellFont> font;
    int rotation = 0;
    CellStates states{CellState::csLocked};

    bool operator==(const CellStyle&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
