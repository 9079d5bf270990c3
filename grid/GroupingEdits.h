#pragma once

#include <vector>

namespace wtarvel {

// The grouping columns after a column is grouped at a level (0 = first;
// past the last level: last). A column grouped already moves there.
std::vector<int> groupingWith(std::vector<int> grouping, int column, int level);
// The grouping columns without a column.
std::vector<int> groupingWithout(std::vector<int> grouping, int column);

} // namespace wtarvel
