#include "export/xml/UnitStack.h"

#include <algorithm>

namespace wtarvel {

void UnitStack::grow(std::u16string_view units) {
    std::size_t capacity = capacity_ < 256 ? 256 : capacity_ * 2;
    while (capacity < size_ + units.size()) {
        capacity *= 2;
    }
    auto grown = std::make_unique<char16_t[]>(capacity);
    std::copy(data_.get(), data_.get() + size_, grown.get());
    std::copy(units.begin(), units.end(), grown.get() + size_);
    data_ = std::move(grown);
    capacity_ = capacity;
    size_ += units.size();
}

} // namespace wtarvel
