#pragma once

#include "export/xml/XmlTextWriter.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace wtarvel {

// A growable run of UTF-16 units (the names of the open elements, the
// namespace prefixes in scope, the attribute names of the current start
// tag), appended to and cut back without library calls.
class UnitStack {
  public:
    std::size_t size() const { return size_; }
    void append(std::u16string_view units) {
        if (size_ + units.size() > capacity_) {
            grow(units);
            return;
        }
        XmlTextWriter::copyUnits(data_.get() + size_, units.data(), units.size());
        size_ += units.size();
    }
    void truncate(std::size_t size) { size_ = size; }
    char16_t at(std::size_t index) const { return data_[index]; }
    std::u16string_view view(std::size_t start, std::size_t length) const {
        return {data_.get() + start, length};
    }

  private:
    // Appends into a larger copy; `units` may lie in the old storage.
    void grow(std::u16string_view units);

    std::unique_ptr<char16_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace wtarvel
