#include "export/sheet/StringTableEntry.h"

#include <functional>

namespace wtarvel {

std::size_t StringTableEntry::hash() const {
    std::size_t seed = std::hash<std::u16string>{}(text);
    for (const TextRun& run : runs) {
        hashCombine(seed, static_cast<std::size_t>(run.start));
        hashCombine(seed, std::hash<const void*>{}(run.font.get()));
    }
    return seed;
}

} // namespace wtarvel
