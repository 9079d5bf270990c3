#include "grid/GroupingEdits.h"

#include <algorithm>

namespace wtarvel {

std::vector<int> groupingWith(std::vector<int> grouping, int column, int level) {
    std::erase(grouping, column);
    grouping.insert(grouping.begin() + std::clamp(level, 0, int(grouping.size())), column);
    return grouping;
}

std::vector<int> groupingWithout(std::vector<int> grouping, int column) {
    std::erase(grouping, column);
    return grouping;
}

} // namespace wtarvel
