/*
 * Hashes the same three fields that equality compares, so equal brushes get equal hashes.
 */
#include "export/sheet/CellBrush.h"

#include "export/sheet/Pool.h"

namespace wtarvel {

std::size_t CellBrush::hash() const {
    std::size_t seed = backgroundColor;
    hashCombine(seed, foregroundColor);
    hashCombine(seed, static_cast<std::size_t>(style));
    return seed;
}

} // namespace wtarvel
