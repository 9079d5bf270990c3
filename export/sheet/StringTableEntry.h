#pragma once

#include "export/sheet/CellFont.h"
#include "export/sheet/Pool.h"

#include <cstddef>
#include <string>
#include <vector>

namespace wtarvel {

// A run of a formatted string: from its 1-based start position up to the
// next run's start (the last run to the end of the text), in its font (an
// empty reference: no font of its own).
struct TextRun {
    int start = 1;
    PoolRef<CellFont> font;

    bool operator==(const TextRun&) const = default;
};

// An entry of the string table: a plain string (no runs) or a formatted one.
// The text is kept exactly as given, whatever characters it holds.
struct StringTableEntry {
    std::u16string text;
    std::vector<TextRun> runs;

    bool isFormatted() const { return !runs.empty(); }

    bool operator==(const StringTableEntry&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
