#pragma once

#include "export/grid/ExportGridView.h"

namespace wtarvel {

// A grid's looks as its export carries them into the workbook, resolved by
// whoever knows the grid's style: the default look, the header's, the data
// rows' by parity, the group rows' and the system colours as RGB.
class GridLooks {
  public:
    GridLooks(GridCellLook defaultLook, GridCellLook header, GridCellLook even, GridCellLook odd,
              GridCellLook group, GridSystemColors systemColors)
        : default_(std::move(defaultLook)), header_(std::move(header)), even_(std::move(even)),
          odd_(std::move(odd)), group_(std::move(group)), systemColors_(systemColors) {}

    const GridCellLook& defaultLook() const { return default_; }
    const GridCellLook& header() const { return header_; }
    // A data row's look by its position in the view: the even look for 0, 2,
    // 4 ..., the odd one for the others.
    const GridCellLook& content(int viewRow) const { return viewRow % 2 == 0 ? even_ : odd_; }
    const GridCellLook& group() const { return group_; }
    GridSystemColors systemColors() const { return systemColors_; }

  private:
    GridCellLook default_;
    GridCellLook header_;
    GridCellLook even_;
    GridCellLook odd_;
    GridCellLook group_;
    GridSystemColors systemColors_;
};

// A grid's layout as designed, at 96 pixels per inch, for an export without
// a window: each source column's width, the height of every row and the
// indent of one grouping level.
struct GridDesign {
    int (*columnWidth)(int column);
    int rowHeight;
    int levelIndent;
};

} // namespace wtarvel
