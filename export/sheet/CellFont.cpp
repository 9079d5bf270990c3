/*
 * Hashes every field that equality compares, so equal fonts get equal hashes; a field left out
 * would only cost more collisions.
 */
#include "export/sheet/CellFont.h"

#include "export/sheet/Pool.h"

namespace wtarvel {

std::size_t CellFont::hash() const {
    std::size_t seed = std::hash<std::u16string>{}(name);
    hashCombine(seed, static_cast<std::size_t>(charset));
    hashCombine(seed, color);
    hashCombine(seed, static_cast<std::size_t>(size));
    hashCombine(seed, static_cast<std::size_t>(pitch));
    hashCombine(seed, static_cast<std::size_t>(script));
    hashCombine(seed, style.bits());
    return seed;
}

} // namespace wtarvel
