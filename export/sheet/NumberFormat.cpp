/*
 * Hashes both fields that equality compares, so equal formats meet under one hash in the pool.
 */
#include "export/sheet/NumberFormat.h"

#include "export/sheet/Pool.h"

namespace wtarvel {

std::size_t NumberFormat::hash() const {
    std::size_t seed = std::hash<std::u16string>{}(formatCode);
    hashCombine(seed, static_cast<std::size_t>(formatCodeId));
    return seed;
}

} // namespace wtarvel
