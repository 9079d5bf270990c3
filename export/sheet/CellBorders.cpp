/*
 * Folds each side's colour, auto flag and line style into one hash, so that equal borders get
 * equal hashes.
 */
#include "export/sheet/CellBorders.h"

#include "export/sheet/Pool.h"

namespace wtarvel {

std::size_t CellBorders::hash() const {
    std::size_t seed = 0;
    for (const CellBorderSide& s : sides) {
        hashCombine(seed, s.borderColor);
        hashCombine(seed, s.borderIsAuto ? 1 : 0);
        hashCombine(seed, static_cast<std::size_t>(s.borderStyle));
    }
    return seed;
}

} // namespace wtarvel
