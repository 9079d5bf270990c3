#pragma once

#include "data/GridStyleSheet.h"

#include <QColor>
#include <cstdint>

namespace wtarvel {

// A colour of the grid style sheet as the window paints it: a colour value
// (0x00BBGGRR, or one of the system's colours), and a look's background
// colour (white when the look has none).
QColor lookColor(std::uint32_t value);
QColor lookColor(const GridStyleSheet& sheet, GridStyleSlot slot);

} // namespace wtarvel
