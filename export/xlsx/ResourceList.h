#pragma once

#include <cstddef>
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

} // namespace wtarvel
