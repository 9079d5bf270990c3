#pragma once

#include "grid/GridLooks.h"

namespace wtarvel {

class GridStyleSheet;

// The article grid's looks as the export carries them into the workbook,
// resolved from a grid style sheet: what a look leaves unset comes from the
// grid's own defaults for that slot (the grid's font, the skin's colours),
// and system colours become RGB. The window's export and the headless
// exports of the command line take their looks from here alone.
// The default look is the Background look over the Content look; a data row
// takes ContentEven or ContentOdd (else Content) by its position in the view.
class GridExportLooks : public GridLooks {
  public:
    explicit GridExportLooks(const GridStyleSheet& sheet);
};

} // namespace wtarvel
