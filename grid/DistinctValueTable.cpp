#include "grid/DistinctValueTable.h"

#include "grid/PositionSort.h"

namespace wtarvel {

std::vector<std::uint32_t> DistinctValueTable::ranks() const {
    const std::vector<std::uint32_t> order = sortPositions(
        size(), {false}, [&](std::uint32_t index, std::size_t) { return values_[index]; });
    std::vector<std::uint32_t> rankOf(order.size());
    for (std::uint32_t rank = 0; rank < order.size(); ++rank)
        rankOf[order[rank]] = rank;
    return rankOf;
}

std::uint32_t DistinctValueTable::addNull() {
    null_ = size();
    values_.push_back({});
    hashes_.push_back(NullHash);
    return null_;
}

std::uint32_t DistinctValueTable::addNew(const CellText& value, std::uint64_t hash,
                                         std::size_t emptyBucket) {
    const std::uint32_t index = size();
    values_.push_back(value);
    hashes_.push_back(hash);
    buckets_[emptyBucket] = index + 1;
    if (2 * values_.size() <= buckets_.size())
        return index;
    // Doubled, at most half of the buckets are used.
    buckets_.assign(2 * buckets_.size(), 0);
    const std::size_t mask = buckets_.size() - 1;
    for (std::uint32_t held = 0; held < size(); ++held) {
        if (held == null_)
            continue;
        std::size_t bucket = hashes_[held] & mask;
        while (buckets_[bucket] != 0)
            bucket = (bucket + 1) & mask;
        buckets_[bucket] = held + 1;
    }
    return index;
}

} // namespace wtarvel
