#include "grid/Arrangement.h"

#include "grid/DistinctValueTable.h"
#include "grid/PositionSort.h"

#include <algorithm>
#include <numeric>

namespace wtarvel {

namespace {

// Ranks each record's value in column (by data set position) among the
// distinct values in group order; valueHashes receives each rank's hash.
void rankGroupValues(const RecordSource& source, const std::vector<RecordId>& records, int column,
                     std::vector<std::uint32_t>& ranks, std::vector<std::uint64_t>& valueHashes) {
    DistinctValueTable table;
    ranks.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        ranks[i] = table.add(source.cell(records[i], column));
    const std::vector<std::uint32_t> rankOf = table.ranks();
    valueHashes.resize(table.size());
    for (std::uint32_t index = 0; index < table.size(); ++index)
        valueHashes[rankOf[index]] = table.hash(index);
    for (std::uint32_t& rank : ranks)
        rank = rankOf[rank];
}

} // namespace

void Arrangement::make(const RecordSource& source, const std::vector<RecordId>& records,
                       const std::vector<SortKey>& sortKeys, const std::vector<int>& grouping) {
    positions_ = {};
    ranks_.clear();
    rankHashes_.clear();
    if (sortKeys.empty() && grouping.empty())
        return;

    std::vector<std::uint32_t> order;
    if (sortKeys.empty()) {
        order.resize(records.size());
        std::iota(order.begin(), order.end(), 0u);
    } else {
        std::vector<bool> descending;
        for (const SortKey& key : sortKeys)
            descending.push_back(key.descending);
        order = sortPositions(std::uint32_t(records.size()), descending,
                              [&](std::uint32_t position, std::size_t key) {
                                  return source.cell(records[position], sortKeys[key].column);
                              });
    }

    // Stable counting sorts by group rank, the last level first, so that the
    // first level decides and the sort order stays inside equal ranks.
    const std::size_t levels = grouping.size();
    std::vector<std::vector<std::uint32_t>> ranks(levels); // by data set position
    rankHashes_.resize(levels);
    for (std::size_t level = 0; level < levels; ++level)
        rankGroupValues(source, records, grouping[level], ranks[level], rankHashes_[level]);
    std::vector<std::uint32_t> sorted(order.size());
    for (std::size_t level = levels; level-- > 0;) {
        std::vector<std::uint32_t> next(rankHashes_[level].size() + 1, 0);
        for (const std::uint32_t rank : ranks[level])
            ++next[rank + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        for (const std::uint32_t position : order)
            sorted[next[ranks[level][position]]++] = position;
        order.swap(sorted);
    }
    // Filtering reads the ranks in this order.
    ranks_.resize(levels);
    for (std::size_t level = 0; level < levels; ++level) {
        ranks_[level].resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            ranks_[level][i] = ranks[level][order[i]];
    }
    positions_ = std::move(order);
}

void Arrangement::erase(std::uint32_t heldPosition) {
    if (positions_.empty())
        return;
    const auto arranged = std::find(positions_.begin(), positions_.end(), heldPosition);
    const auto index = arranged - positions_.begin();
    positions_.erase(arranged);
    for (std::vector<std::uint32_t>& ranks : ranks_)
        ranks.erase(ranks.begin() + index);
    for (std::uint32_t& position : positions_) {
        if (position > heldPosition)
            --position;
    }
}

} // namespace wtarvel
