#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

// The content types of the package's parts in the order of registration;
// they become the Override entries of "[Content_Types].xml".
class ContentTypeRegistry {
  public:
    struct Entry {
        std::string partName; // the part's path with a leading "/"
        std::string contentType;
    };

    void add(std::string_view partName, std::string_view contentType) {
        entries_.push_back(Entry{std::string(partName), std::string(contentType)});
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<Entry> entries_;
};

} // namespace wtarvel
