#include "export/grid/PositionScale.h"

#include "export/grid/ExportGridAsWorkbook.h"

#include <algorithm>

namespace wtarvel {

namespace {

std::size_t recentSlot(std::int32_t position) {
    return (static_cast<std::uint32_t>(position) * 2654435761u) >> 26;
}

} // namespace

PositionScale::PositionScale(std::size_t reserve) {
    positions_.reserve(std::max<std::size_t>(reserve, 1));
    positions_.push_back(0);
}

void PositionScale::add(std::int32_t position) {
    // Two ways per hash: column edges that share a slot would otherwise
    // push each other out, and come in again, on every row.
    const std::size_t slot = recentSlot(position);
    std::int32_t& recent = recent_[slot];
    std::int32_t& older = recent_[slot ^ 1];
    if (recent == position || older == position)
        return;
    older = recent;
    recent = position;
    if (positions_.capacity() - positions_.size() < 2)
        positions_.reserve(std::max<std::size_t>(positions_.size() * 2, 1024));
    positions_.push_back(position);
}

void PositionScale::addPair(std::int32_t first, std::int32_t second) {
    add(first);
    add(second);
}

void PositionScale::arrange() {
    // Rows come in top to bottom, so the positions are mostly in order.
    if (!std::is_sorted(positions_.begin(), positions_.end()))
        std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    recent_.fill(0);
    lastFound_ = 0;
}

void PositionScale::clear() {
    positions_.clear();
    positions_.shrink_to_fit();
    positions_.push_back(0);
    recent_.fill(0);
    lastFound_ = 0;
}

int PositionScale::delta(int i) const {
    const auto index = static_cast<std::size_t>(i);
    return positions_.at(index + 1) - positions_.at(index);
}

int PositionScale::indexOf(std::int32_t position, int from) const {
    const int count = static_cast<int>(positions_.size());
    // The place of the last look-up and the one after it are tried first.
    for (int guess : {lastFound_, lastFound_ + 1}) {
        if (guess >= from && guess < count &&
            positions_[static_cast<std::size_t>(guess)] == position)
            return lastFound_ = guess;
    }
    const auto begin = positions_.begin() + std::clamp(from, 0, count);
    const auto found = std::lower_bound(begin, positions_.end(), position);
    if (found == positions_.end() || *found != position)
        throw GridExportError("List index out of bounds (-1)");
    return lastFound_ = static_cast<int>(found - positions_.begin());
}

} // namespace wtarvel
