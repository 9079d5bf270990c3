#pragma once

#include "export/sheet/CellArea.h"

namespace wtarvel {

// The rows of a sheet made while the sheet is written: the writer writes
// the rows the sheet holds, lets the sheet release them, and asks for more,
// so that the cells of a million rows are never held at once.
class SheetRowFeed {
  public:
    virtual ~SheetRowFeed() = default;

    // From A1 to the last column and row any cell or merged area will take;
    // known before the first row is made.
    virtual CellArea usedArea() const = 0;
    // Makes the next rows; afterwards every row the sheet holds is final.
    // False when these were the last.
    virtual bool makeMoreRows() = 0;
};

} // namespace wtarvel
