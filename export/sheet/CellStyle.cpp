/*
 * Hashes the borders, brush, number format and font by address, not by content, to agree with
 * equality, which wants the same pool entries. Parts must therefore be interned before a style is
 * looked up.
 */
#include "export/sheet/CellStyle.h"

#include <functional>

namespace wtarvel {

std::size_t CellStyle::hash() const {
    std::size_t seed = static_cast<std::size_t>(alignHorz);
    hashCombine(seed, static_cast<std::size_t>(alignHorzIndent));
    hashCombine(seed, static_cast<std::size_t>(alignVert));
    hashCombine(seed, std::hash<const void*>{}(borders.get()));
    hashCombine(seed, std::hash<const void*>{}(brush.get()));
    hashCombine(seed, std::hash<const void*>{}(dataFormat.get()));
    hashCombine(seed, std::hash<const void*>{}(font.get()));
    hashCombine(seed, static_cast<std::size_t>(rotation));
    hashCombine(seed, states.bits());
    return seed;
}

} // namespace wtarvel
