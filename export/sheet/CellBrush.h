#pragma once

#include "export/sheet/Color.h"

#include <cstddef>

namespace wtarvel {

// Fill styles, numbered from 0 in this order.
enum class CellFillStyle {
    sscfsSolid,
    sscfsGray75,
    sscfsGray50,
    sscfsGray25,
    sscfsGray12,
    sscfsGray6,
    sscfsHorzStrip,
    sscfsVertStrip,
    sscfsRevDiagonalStrip,
    sscfsDiagonalStrip,
    sscfsDiagCrossHatch,
    sscfsThickCrossHatch,
    sscfsThinHorzStrip,
    sscfsThinVertStrip,
    sscfsThinRevDiagonalStrip,
    sscfsThinDiagonalStrip,
    sscfsThinDiagCrossHatch,
    sscfsThinThickCrossHatch,
};

// A cell background of the brush pool. A value-initialised CellBrush is the
// pool's default brush: default colours, solid.
struct CellBrush {
    Color backgroundColor = DefaultColor;
    Color foregroundColor = DefaultColor;
    CellFillStyle style = CellFillStyle::sscfsSolid;

    bool operator==(const CellBrush&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
