#include "export/xml/XmlNamespaceScope.h"

#include "export/xml/XmlTextWriter.h"
#include "export/xml/XmlWriterError.h"

#include <charconv>

namespace wtarvel {

XmlNamespaceScope::XmlNamespaceScope(XmlNamespaceHandling handling)
    : omitDuplicates_(handling == XmlNamespaceHandling::OmitDuplicates) {
    // Room for the usual depth of a part; the stack grows beyond.
    bindings_.reserve(64);
    namespaces_.emplace_back();
    namespaces_.emplace_back(XmlNamespace);
    namespaces_.emplace_back(XmlnsNamespace);
    push(u"xmlns", XmlnsNamespaceId, Kind::Special);
    push(u"xml", XmlNamespaceId, Kind::Special);
    push(u"", NoNamespace, Kind::Implied);
}

int XmlNamespaceScope::intern(std::u16string_view ns) {
    if (ns.empty()) {
        return NoNamespace;
    }
    if (namespaces_[lastNamespace_] == ns) {
        return lastNamespace_;
    }
    for (std::size_t i = 1; i < namespaces_.size(); ++i) {
        if (namespaces_[i] == ns) {
            lastNamespace_ = static_cast<int>(i);
            return lastNamespace_;
        }
    }
    namespaces_.emplace_back(ns);
    lastNamespace_ = static_cast<int>(namespaces_.size() - 1);
    return lastNamespace_;
}

// A linear scan from the innermost binding: a part's elements are shallow and
// each pushes one binding, so the binding in force is found within a few
// steps.
int XmlNamespaceScope::lookupNamespace(std::u16string_view prefix) const {
    for (std::size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].prefixLength == prefix.size() && prefixOf(bindings_[i]) == prefix) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int XmlNamespaceScope::lookupPrefix(int ns) const {
    for (std::size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].ns != ns) {
            continue;
        }
        bool shadowed = false;
        for (std::size_t j = i + 1; j < bindings_.size(); ++j) {
            if (prefixOf(bindings_[j]) == prefixOf(bindings_[i])) {
                shadowed = true;
                break;
            }
        }
        if (!shadowed) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool XmlNamespaceScope::pushImplicit(std::u16string_view prefix, int ns, std::size_t mark) {
    const int found = lookupNamespace(prefix);
    if (found >= 0 && bindings_[found].ns == ns) {
        if (static_cast<std::size_t>(found) >= mark) {
            return false; // already bound so in this start tag
        }
        push(prefix, ns, Kind::Implied);
        return false;
    }
    push(prefix, ns, Kind::NeedToWrite);
    return true;
}

bool XmlNamespaceScope::pushExplicit(std::u16string_view prefix, std::u16string_view nsName,
                                     std::size_t mark, int& defaultNs) {
    const int ns = intern(nsName);
    const int found = lookupNamespace(prefix);
    if (found >= 0) {
        Binding& binding = bindings_[found];
        if (static_cast<std::size_t>(found) >= mark) {
            // Bound by this start tag already: by the element itself or by an
            // attribute. The default namespace the element recorded stays.
            if (!prefix.empty() && binding.ns != ns) {
                throw XmlWriterError("The prefix '" + XmlWriterError::quote(prefix) +
                                     "' cannot be bound to '" + XmlWriterError::quote(nsName) +
                                     "' in the start tag that binds it to '" +
                                     XmlWriterError::quote(namespaces_[binding.ns]) + "'.");
            }
            if (binding.kind == Kind::Written) {
                throw XmlWriterError::duplicateAttribute(prefix.empty() ? u"" : u"xmlns",
                                                         prefix.empty() ? u"xmlns" : prefix);
            }
            const bool write =
                !(omitDuplicates_ && binding.kind == Kind::Implied && binding.ns == ns);
            binding.kind = Kind::Written;
            return write;
        }
        if (omitDuplicates_ && binding.ns == ns) {
            push(prefix, ns, Kind::Written);
            if (prefix.empty()) {
                defaultNs = ns;
            }
            return false;
        }
    }
    push(prefix, ns, Kind::Written);
    if (prefix.empty()) {
        defaultNs = ns;
    }
    return true;
}

const std::u16string& XmlNamespaceScope::generatePrefix() {
    char digits[24];
    auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(bindings_.size()) - 2);
    generated_ = u"p";
    generated_.append(digits, result.ptr);
    if (lookupNamespace(generated_) < 0) {
        return generated_;
    }
    const std::u16string base = generated_;
    for (long long i = 0;; ++i) {
        result = std::to_chars(digits, digits + sizeof digits, i);
        generated_ = base;
        generated_.append(digits, result.ptr);
        if (lookupNamespace(generated_) < 0) {
            return generated_;
        }
    }
}

void XmlNamespaceScope::writeOwedDeclarations(std::size_t mark, XmlTextWriter& text) {
    for (std::size_t i = bindings_.size(); i-- > mark;) {
        Binding& binding = bindings_[i];
        if (binding.kind == Kind::NeedToWrite) {
            text.writeNamespaceDeclaration(prefixOf(binding), namespaces_[binding.ns]);
            binding.kind = Kind::Written;
        }
    }
}

} // namespace wtarvel
