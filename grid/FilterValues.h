#pragma once

#include <string>
#include <vector>

namespace wtarvel {

class GridViewEngine;

// The values a column's filter button lists: the column's distinct values
// among all the view's records (GridViewEngine::distinctValues), as the grid
// shows them (each line break as one space), as UTF-8, in Romanian order.
// Blank cells (NULL or empty) are left out: the list offers "(Blanks)" for
// them. Values that the filter cannot tell apart (equal but for case,
// cedillas or the form of a line break) are listed once.
std::vector<std::string> filterValues(const GridViewEngine& view, int column);

} // namespace wtarvel
