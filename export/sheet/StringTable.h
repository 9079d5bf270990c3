#pragma once

#include "export/sheet/Pool.h"
#include "export/sheet/StringTableEntry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace wtarvel {

// The workbook's interned, reference-counted strings: cells with equal text
// refer to one entry, which lives while a cell refers to it.
class StringTable {
  public:
    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    PoolRef<StringTableEntry> add(std::u16string text) {
        return pool_.intern(StringTableEntry{std::move(text), {}});
    }
    PoolRef<StringTableEntry> addFormatted(std::u16string text, std::vector<TextRun> runs) {
        return pool_.intern(StringTableEntry{std::move(text), std::move(runs)});
    }

    // Number of distinct entries alive.
    std::size_t size() const { return pool_.size(); }

  private:
    Pool<StringTableEntry> pool_;
};

} // namespace wtarvel
