#pragma once

#include "export/xml/UnitStack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace wtarvel {

class XmlNamespaceScope;

// The attribute names of the start tag XmlWriter has open, to refuse a
// duplicate: two attributes clash when they share the local name and either
// the prefix or the namespace (as readers see it). Up to 13 attributes a
// scan is cheapest; from the 14th on both keys go into hash sets.
class XmlAttributeNames {
  public:
    XmlAttributeNames() { names_.reserve(HashThreshold); }

    // Forgets the names of the last start tag.
    void reset() {
        names_.clear();
        units_.truncate(0);
        if (hashed_) {
            clearHash();
        }
    }
    // Adds an attribute in namespace `ns` (an index into `namespaces`);
    // throws when the tag has it already.
    void add(std::u16string_view prefix, std::u16string_view localName, int ns,
             const XmlNamespaceScope& namespaces);
    // add() for an attribute without prefix and namespace, as long as the
    // tag has few attributes; false when add() must do.
    bool addPlain(std::u16string_view localName) {
        if (names_.size() >= HashThreshold) {
            return false;
        }
        const std::size_t length = localName.size();
        for (const Name& other : names_) {
            // Same local name and no prefix or no namespace.
            if (other.localLength == length && (other.prefixLength == 0 || other.ns == 0) &&
                units_.at(other.start + other.prefixLength) == localName[0] &&
                localNameOf(other) == localName) {
                throwDuplicate(u"", localName);
            }
        }
        Name name;
        name.start = static_cast<std::uint32_t>(units_.size());
        name.localLength = static_cast<std::uint32_t>(length);
        units_.append(localName);
        names_.push_back(name);
        return true;
    }

  private:
    struct Name {
        std::uint32_t start = 0; // prefix then local name in units_
        std::uint32_t prefixLength = 0;
        std::uint32_t localLength = 0;
        int ns = 0;
    };

    // From the 14th attribute of a start tag on, duplicates are found by
    // hashing.
    static constexpr std::size_t HashThreshold = 13;

    [[noreturn]] static void throwDuplicate(std::u16string_view prefix,
                                            std::u16string_view localName);
    void clearHash();
    std::u16string_view prefixOf(const Name& name) const {
        return units_.view(name.start, name.prefixLength);
    }
    std::u16string_view localNameOf(const Name& name) const {
        return units_.view(name.start + name.prefixLength, name.localLength);
    }

    std::vector<Name> names_;
    UnitStack units_;
    bool hashed_ = false;
    std::unordered_set<std::u16string> byPrefix_;
    std::unordered_set<std::u16string> byNamespace_;
};

} // namespace wtarvel
