/*
 * Makes the shared item constructor public, so a column can be created directly.
 */
#pragma once

#include "export/sheet/SheetItem.h"

namespace wtarvel {

class SheetColumn : public SheetItem {
  public:
    SheetColumn(int index, int size, PoolRef<CellStyle> style)
        : SheetItem(index, size, std::move(style)) {}
};

} // namespace wtarvel
