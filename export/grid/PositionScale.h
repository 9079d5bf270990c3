#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace wtarvel {

// The pixel edges of one direction of a grid's layout. Once arranged, two
// neighbouring edges bound one sheet column (or row).
class PositionScale {
  public:
    // Holds the position 0, with room for `reserve` positions.
    explicit PositionScale(std::size_t reserve);

    // Adds both positions. A position the scale already holds may be left
    // out, since arrange() drops duplicates anyway: a million rows lay out
    // the same few column edges five million times.
    void addPair(std::int32_t first, std::int32_t second);
    // Sorts the positions and drops duplicates.
    void arrange();
    void clear();

    // The number of intervals: positions minus one.
    int intervalCount() const { return static_cast<int>(positions_.size()) - 1; }
    // The size of interval i: position i + 1 minus position i.
    int delta(int i) const;
    // The index of an exact position, searching from `from` on. A missing
    // one is a list error at index -1: "List index out of bounds (-1)".
    int indexOf(std::int32_t position, int from = 0) const;
    const std::vector<std::int32_t>& positions() const { return positions_; }

  private:
    void add(std::int32_t position);

    std::vector<std::int32_t> positions_;
    // Positions added lately, by a hash of their value, two to a pair of
    // slots; 0 is always held, so an unused slot's 0 is no lie.
    std::array<std::int32_t, 64> recent_{};
    // Where the last look-up ended: rows are mapped top to bottom.
    mutable int lastFound_ = 0;
};

} // namespace wtarvel
