#include "grid/ExpandedGroups.h"

namespace wtarvel {

void ExpandedGroups::remember(std::uint64_t pathHash, const std::string& pathKey, bool expanded) {
    auto [first, last] = exceptions_.equal_range(pathHash);
    const auto found = std::find_if(
        first, last, [&](const auto& exception) { return exception.second == pathKey; });
    if (expanded == expandedByDefault_) {
        if (found != last)
            exceptions_.erase(found);
    } else if (found == last) {
        exceptions_.emplace(pathHash, pathKey);
    }
}

void ExpandedGroups::setAll(bool expanded) {
    expandedByDefault_ = expanded;
    exceptions_.clear();
}

} // namespace wtarvel
