#pragma once

#include "export/sheet/Color.h"

#include <array>
#include <cstddef>

namespace wtarvel {

// Border line styles, numbered from 0 in this order.
enum class CellBorderStyle {
    sscbsDefault,
    sscbsHair,
    sscbsDotted,
    sscbsDashDotDot,
    sscbsDashDot,
    sscbsDashed,
    sscbsThin,
    sscbsMediumDashDotDot,
    sscbsSlantedDashDot,
    sscbsMediumDashDot,
    sscbsMediumDashed,
    sscbsMedium,
    sscbsThick,
    sscbsDouble,
    sscbsNone,
};

// The sides of a cell in the order in which borders are stored.
enum class BorderSide { Left, Top, Right, Bottom };

struct CellBorderSide {
    Color borderColor = DefaultColor;
    bool borderIsAuto = false;
    CellBorderStyle borderStyle = CellBorderStyle::sscbsDefault;

    bool operator==(const CellBorderSide&) const = default;
};

// The four borders of a cell, an entry of the border pool. A value-initialised
// CellBorders is the pool's default: default colour, not auto, sscbsDefault.
struct CellBorders {
    std::array<CellBorderSide, 4> sides; // left, top, right, bottom

    const CellBorderSide& side(BorderSide which) const {
        return sides[static_cast<std::size_t>(which)];
    }
    CellBorderSide& side(BorderSide which) { return sides[static_cast<std::size_t>(which)]; }

    bool operator==(const CellBorders&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
