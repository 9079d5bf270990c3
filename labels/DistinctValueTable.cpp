#include "labels/DistinctValueTable.h"

#include "labels/PositionSort.h"

namespace wtarvel {

std::vector<std::uint32_t> DistinctValueTable::ranks() const {
    const std::vector<std::uint32_t> order = sortPositions(
        size(), {false}, [&](std::uint32_t index, std::size_t) { return values_[index]; });
    std::vector<std::uint32_t> rankOf(order.size());
    for (std::uint32_t rank = 0; rank < order.size(); ++rank)
        rankOf[order[rank]] = rank;
    return rankOf;
}

void DistinctValueTable::grow() {
    buckets_.assign(2 * buckets_.size(), 0);
    const std::size_t mask = buckets_.size() - 1;
    for (std::uint32_t index = 0; index < size(); ++index) {
        if (index == null_)
            continue;
        std::size_t bucket = hashes_[index] & mask;
        while (buckets_[bucket] != 0)
            bucket = (bucket + 1) & mask;
        buckets_[bucket] = index + 1;
    }
}

} // namespace wtarvel
