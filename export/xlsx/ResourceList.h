#pragma once

#include "export/sheet/StringTableEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace wtarvel {

// An ordered list of workbook objects with their positions, found by
// identity. The workbook interns its fonts, fills, borders, formats, styles
// and strings, so equal objects are one object and get one position. The
// list only refers to the objects; the workbook keeps them alive.
template <typename T> class ResourceList {
  public:
    static constexpr std::size_t InitialCapacity = 10240;

    ResourceList() {
        items_.reserve(InitialCapacity);
        positions_.reserve(InitialCapacity);
    }

    // The position of `item`, appending it when it is new.
    int add(const T* item) {
        const auto [it, inserted] = positions_.try_emplace(item, static_cast<int>(items_.size()));
        if (inserted)
            items_.push_back(item);
        return it->second;
    }

    // The position of an item known to be present, or -1.
    int indexOf(const T* item) const {
        const auto it = positions_.find(item);
        return it == positions_.end() ? -1 : it->second;
    }

    const T* operator[](std::size_t position) const { return items_[position]; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<const T*> items_;
    std::unordered_map<const T*, int> positions_;
};

// Strings are many (a sheet of a million articles meets millions): they are
// numbered through the dense ids their table gives them, not a hash map.
template <> class ResourceList<StringTableEntry> {
  public:
    int add(const StringTableEntry* item) {
        const std::uint32_t id = item->id();
        if (id >= positions_.size())
            positions_.resize(std::max<std::size_t>(id + 1, positions_.size() * 2), -1);
        std::int32_t& position = positions_[id];
        if (position < 0) {
            position = static_cast<std::int32_t>(items_.size());
            items_.push_back(item);
        }
        return position;
    }

    int indexOf(const StringTableEntry* item) const {
        const std::uint32_t id = item->id();
        if (id >= positions_.size() || positions_[id] < 0 ||
            items_[static_cast<std::size_t>(positions_[id])] != item)
            return -1;
        return positions_[id];
    }

    const StringTableEntry* operator[](std::size_t position) const { return items_[position]; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<const StringTableEntry*> items_;
    std::vector<std::int32_t> positions_; // by entry id; -1: not met
};

} // namespace wtarvel
