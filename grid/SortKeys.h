#pragma once

#include "grid/GridViewEngine.h"

#include <Qt>
#include <vector>

namespace wtarvel {

// The sort after a click on a column's header, from the sort before it:
// - a plain click sorts by the column alone, ascending; on the only sorted
//   column it turns that column's order the other way;
// - Shift adds the column as the last key, ascending; on a column already
//   sorted it turns that key the other way and keeps the others;
// - Ctrl takes the column's key away and keeps the others (Ctrl wins over
//   Shift).
std::vector<GridViewEngine::SortKey> sortKeysAfterClick(std::vector<GridViewEngine::SortKey> keys,
                                                        int column,
                                                        Qt::KeyboardModifiers modifiers);

} // namespace wtarvel
