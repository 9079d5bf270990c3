#include "export/sheet/SheetRow.h"

namespace wtarvel {

const Cell* SheetRow::findCell(int column) const {
    auto it = cells_.find(column);
    return it == cells_.end() ? nullptr : &it->second;
}

Cell* SheetRow::findCell(int column) {
    auto it = cells_.find(column);
    return it == cells_.end() ? nullptr : &it->second;
}

} // namespace wtarvel
