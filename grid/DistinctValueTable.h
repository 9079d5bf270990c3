#pragma once

#include "base/CellText.h"
#include "grid/RomanianText.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace wtarvel {

// The distinct values of a column as grouping sees them: values equal but
// for case or cedillas (RomanianText::equal) are one value, NULL is a value
// of its own. Each value gets an index in the order first met, and a rank in
// group order (Romanian order, NULL first).
//
// An open-addressing table of the values' folded hashes finds them; it is
// looked up once per record, so the lookup is inline.
class DistinctValueTable {
  public:
    // Equal for values that are one value.
    static std::uint64_t hashOf(CellText value) {
        return value.isNull ? NullHash : RomanianText::foldedHash(value.utf8);
    }

    // The index of the value met before that this one equals, else of a new
    // value: the next index.
    std::uint32_t add(const CellText& value) {
        if (value.isNull)
            return null_ != NoValue ? null_ : addNull();
        const std::uint64_t hash = RomanianText::foldedHash(value.utf8);
        const std::size_t mask = buckets_.size() - 1;
        std::size_t bucket = hash & mask;
        for (; buckets_[bucket] != 0; bucket = (bucket + 1) & mask) {
            const std::uint32_t candidate = buckets_[bucket] - 1;
            if (hashes_[candidate] == hash && !values_[candidate].isNull &&
                RomanianText::equal(values_[candidate].utf8, value.utf8))
                return candidate;
        }
        return addNew(value, hash, bucket);
    }

    std::uint32_t size() const { return std::uint32_t(values_.size()); }
    // The first value met of an index, and its hashOf().
    CellText value(std::uint32_t index) const { return values_[index]; }
    std::uint64_t hash(std::uint32_t index) const { return hashes_[index]; }

    // The rank of each index's value in group order.
    std::vector<std::uint32_t> ranks() const;

  private:
    static constexpr std::uint64_t NullHash = 0x9E3779B97F4A7C15u;
    static constexpr std::uint32_t NoValue = std::numeric_limits<std::uint32_t>::max();

    // Out of line, so that the lookup of a value met before stays small
    // enough to inline.
    std::uint32_t addNull();
    std::uint32_t addNew(const CellText& value, std::uint64_t hash, std::size_t emptyBucket);

    std::vector<CellText> values_;
    std::vector<std::uint64_t> hashes_;
    // A value's index + 1; 0 for an empty bucket. NULL has none.
    std::vector<std::uint32_t> buckets_ = std::vector<std::uint32_t>(64, 0);
    std::uint32_t null_ = NoValue;
};

} // namespace wtarvel
