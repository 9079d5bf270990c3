#pragma once

#include "grid/RecordSource.h"

#include <cstdint>
#include <vector>

namespace wtarvel {

// The order of all records that filtering walks: by group values (one level
// after the other), then by the sort keys, then in data set order. With it,
// each record's group value rank at each level in that order, from which
// filtering opens a group wherever a rank changes.
class Arrangement {
  public:
    struct SortKey {
        int column;
        bool descending;
    };

    // Arranges records (data set order) by their values in source.
    void make(const RecordSource& source, const std::vector<RecordId>& records,
              const std::vector<SortKey>& sortKeys, const std::vector<int>& grouping);
    // The record at data set position is gone; those after it move up.
    void erase(std::uint32_t heldPosition);

    // Data set positions in arranged order; empty while that is the data
    // set order.
    const std::vector<std::uint32_t>& positions() const { return positions_; }
    // The rank of the value of the record at index (in arranged order) among
    // the level's distinct values in group order.
    std::uint32_t rank(std::size_t level, std::size_t index) const { return ranks_[level][index]; }
    // DistinctValueTable::hashOf() of the level's value of that rank.
    std::uint64_t rankHash(std::size_t level, std::uint32_t rank) const {
        return rankHashes_[level][rank];
    }

  private:
    std::vector<std::uint32_t> positions_;
    std::vector<std::vector<std::uint32_t>> ranks_;      // [level][index]
    std::vector<std::vector<std::uint64_t>> rankHashes_; // [level][rank]
};

} // namespace wtarvel
