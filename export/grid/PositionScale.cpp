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
    m_positions.reserve(std::max<std::size_t>(reserve, 1));
    m_positions.push_back(0);
}

void PositionScale::add(std::int32_t position) {
    std::int32_t& recent = m_recent[recentSlot(position)];
    if (recent == position)
        return;
    recent = position;
    if (m_positions.capacity() - m_positions.size() < 2)
        m_positions.reserve(std::max<std::size_t>(m_positions.size() * 2, 1024));
    m_positions.push_back(position);
}

void PositionScale::addPair(std::int32_t first, std::int32_t second) {
    add(first);
    add(second);
}

void PositionScale::arrange() {
    // Rows come in top to bottom, so the positions are mostly in order.
    if (!std::is_sorted(m_positions.begin(), m_positions.end()))
        std::sort(m_positions.begin(), m_positions.end());
    m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());
    m_recent.fill(0);
    m_lastFound = 0;
}

void PositionScale::clear() {
    m_positions.clear();
    m_positions.shrink_to_fit();
    m_positions.push_back(0);
    m_recent.fill(0);
    m_lastFound = 0;
}

int PositionScale::delta(int i) const {
    const auto index = static_cast<std::size_t>(i);
    return m_positions.at(index + 1) - m_positions.at(index);
}

int PositionScale::indexOf(std::int32_t position, int from) const {
    const int count = static_cast<int>(m_positions.size());
    // The place of the last look-up and the one after it are tried first.
    for (int guess : {m_lastFound, m_lastFound + 1}) {
        if (guess >= from && guess < count &&
            m_positions[static_cast<std::size_t>(guess)] == position)
            return m_lastFound = guess;
    }
    const auto begin = m_positions.begin() + std::clamp(from, 0, count);
    const auto found = std::lower_bound(begin, m_positions.end(), position);
    if (found == m_positions.end() || *found != position)
        throw GridExportError("List index out of bounds (-1)");
    return m_lastFound = static_cast<int>(found - m_positions.begin());
}

} // namespace wtarvel
