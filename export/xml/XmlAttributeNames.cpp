#include "export/xml/XmlAttributeNames.h"

#include "export/xml/XmlNamespaceScope.h"
#include "export/xml/XmlWriterError.h"

#include <algorithm>

namespace wtarvel {

namespace {

// A namespace name as readers take it from an attribute value written as it
// is: each tab, line feed or carriage return becomes a space.
std::u16string asReadersSee(std::u16string_view uri) {
    std::u16string seen(uri);
    std::replace_if(
        seen.begin(), seen.end(), [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; },
        u' ');
    return seen;
}

} // namespace

void XmlAttributeNames::throwDuplicate(std::u16string_view prefix, std::u16string_view localName) {
    throw XmlWriterError::duplicateAttribute(prefix, localName);
}

void XmlAttributeNames::add(std::u16string_view prefix, std::u16string_view localName, int ns,
                            const XmlNamespaceScope& namespaces) {
    constexpr int NoNamespace = XmlNamespaceScope::NoNamespace;
    const auto prefixKey = [](std::u16string_view p, std::u16string_view local) {
        std::u16string key(p);
        key += u':';
        key += local;
        return key;
    };
    // Two namespaces that readers see as one make the same attribute name.
    // (U+FFFF never occurs in a name.)
    const auto namespaceKey = [&namespaces](std::u16string_view local, int n) {
        std::u16string key(local);
        key += n == NoNamespace ? u"\uFFFF0" : u"\uFFFF1";
        if (n != NoNamespace)
            key += asReadersSee(namespaces.name(n));
        return key;
    };
    const auto sameForReaders = [&namespaces](int a, int b) {
        return a == b || (a != NoNamespace && b != NoNamespace &&
                          asReadersSee(namespaces.name(a)) == asReadersSee(namespaces.name(b)));
    };

    if (names_.size() < HashThreshold) {
        for (const Name& other : names_) {
            if (other.localLength == localName.size() && localNameOf(other) == localName &&
                (sameForReaders(other.ns, ns) || prefixOf(other) == prefix)) {
                throwDuplicate(prefix, localName);
            }
        }
    } else {
        if (!hashed_) {
            for (const Name& other : names_) {
                byPrefix_.insert(prefixKey(prefixOf(other), localNameOf(other)));
                byNamespace_.insert(namespaceKey(localNameOf(other), other.ns));
            }
            hashed_ = true;
        }
        if (!byPrefix_.insert(prefixKey(prefix, localName)).second ||
            !byNamespace_.insert(namespaceKey(localName, ns)).second) {
            throwDuplicate(prefix, localName);
        }
    }
    Name name;
    name.start = static_cast<std::uint32_t>(units_.size());
    name.prefixLength = static_cast<std::uint32_t>(prefix.size());
    name.localLength = static_cast<std::uint32_t>(localName.size());
    name.ns = ns;
    if (!prefix.empty()) {
        units_.append(prefix);
    }
    units_.append(localName);
    names_.push_back(name);
}

void XmlAttributeNames::clearHash() {
    byPrefix_.clear();
    byNamespace_.clear();
    hashed_ = false;
}

} // namespace wtarvel
