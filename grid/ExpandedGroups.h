#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace wtarvel {

// Which groups are expanded, remembered by their value paths (GroupPath) so
// that the state outlives the groups: every group has the default state
// unless its path is among the exceptions. Expanding or collapsing all sets
// the default, so groups yet to come follow it too.
class ExpandedGroups {
  public:
    // pathKey() makes the path's key; it is asked for only when an exception
    // has the same hash, as a group's state is asked for every grouping.
    template <typename PathKey> bool isExpanded(std::uint64_t pathHash, PathKey pathKey) const {
        if (exceptions_.empty())
            return expandedByDefault_;
        const auto [first, last] = exceptions_.equal_range(pathHash);
        if (first == last)
            return expandedByDefault_;
        const std::string key = pathKey();
        const bool isException = std::any_of(
            first, last, [&](const auto& exception) { return exception.second == key; });
        return isException != expandedByDefault_;
    }
    void remember(std::uint64_t pathHash, const std::string& pathKey, bool expanded);
    // Every group, those to come included; the exceptions are forgotten.
    void setAll(bool expanded);

  private:
    bool expandedByDefault_ = false;
    std::unordered_multimap<std::uint64_t, std::string> exceptions_;
};

} // namespace wtarvel
