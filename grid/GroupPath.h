#pragma once

#include "grid/RecordSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wtarvel {

// A group named by its values rather than by its index, which the next
// grouping changes: the grouping columns down to its level and its value in
// each (folded; NULL apart). The hash finds a path quickly, the key tells
// paths apart when hashes meet.
class GroupPath {
  public:
    // The hash of a path one level deeper than parentHash (0 above level 0),
    // valueHash being DistinctValueTable::hashOf() of the value.
    static std::uint64_t extendHash(std::uint64_t parentHash, int column, std::uint64_t valueHash);
    // The hash and the key of record's path in columns[0 .. level].
    static std::uint64_t hash(const RecordSource& source, RecordId record,
                              const std::vector<int>& columns, int level);
    static std::string key(const RecordSource& source, RecordId record,
                           const std::vector<int>& columns, int level);
};

} // namespace wtarvel
