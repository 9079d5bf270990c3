#pragma once

#include "export/grid/ExportGridView.h"

namespace wtarvel {

class GridStyleSheet;

// The article grid's looks as the export carries them into the workbook,
// resolved from a grid style sheet: what a look leaves unset comes from the
// grid's own defaults for that slot (the grid's font, the skin's colours),
// and system colours become RGB. The window's export and the headless
// exports of the command line take their looks from here alone.
class GridExportLooks {
  public:
    explicit GridExportLooks(const GridStyleSheet& sheet);

    // The sheet's default look: the Background look over the Content look.
    const GridCellLook& defaultLook() const { return default_; }
    const GridCellLook& header() const { return header_; }
    // A data row's look by its position in the view: ContentEven for 0, 2,
    // 4 ..., ContentOdd for the others.
    const GridCellLook& content(int viewRow) const { return viewRow % 2 == 0 ? even_ : odd_; }
    const GridCellLook& group() const { return group_; }
    GridSystemColors systemColors() const;

  private:
    GridCellLook default_;
    GridCellLook header_;
    GridCellLook even_;
    GridCellLook odd_;
    GridCellLook group_;
};

} // namespace wtarvel
