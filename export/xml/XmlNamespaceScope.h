#pragma once

#include "export/xml/UnitStack.h"
#include "export/xml/XmlWriterSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

class XmlTextWriter;

// The namespace bindings in force while XmlWriter writes a document: the
// namespace names met so far (each known by a small index), a stack of
// prefix bindings that every start tag pushes onto and its end tag pops, and
// which of them still owe their declaration in the open start tag.
class XmlNamespaceScope {
  public:
    enum class Kind { Written, NeedToWrite, Implied, Special };

    struct Binding {
        std::uint32_t prefixStart = 0; // in the prefixes' units
        std::uint32_t prefixLength = 0;
        int ns = 0; // a namespace index
        Kind kind = Kind::Implied;
    };

    static constexpr std::u16string_view XmlNamespace = u"http://www.w3.org/XML/1998/namespace";
    static constexpr std::u16string_view XmlnsNamespace = u"http://www.w3.org/2000/xmlns/";
    // The namespace indices that are always known.
    static constexpr int NoNamespace = 0;
    static constexpr int XmlNamespaceId = 1;
    static constexpr int XmlnsNamespaceId = 2;

    // Binds "xmlns" and "xml" to their namespaces and no prefix to none.
    explicit XmlNamespaceScope(XmlNamespaceHandling handling);

    // The index of the namespace name, added when it is new ("" is none).
    int intern(std::u16string_view ns);
    const std::u16string& name(int ns) const { return namespaces_[static_cast<std::size_t>(ns)]; }

    // The number of bindings; a start tag's bindings start at the mark taken
    // before it pushes any.
    std::size_t mark() const { return bindings_.size(); }
    const Binding& binding(int index) const { return bindings_[static_cast<std::size_t>(index)]; }
    std::u16string_view prefixOf(const Binding& binding) const {
        return prefixes_.view(binding.prefixStart, binding.prefixLength);
    }
    // Innermost binding of the prefix, or -1.
    int lookupNamespace(std::u16string_view prefix) const;
    // Innermost binding of the namespace whose prefix is not rebound by a
    // more inner binding, or -1.
    int lookupPrefix(int ns) const;

    void push(std::u16string_view prefix, int ns, Kind kind) {
        Binding binding;
        binding.prefixStart = static_cast<std::uint32_t>(prefixes_.size());
        binding.prefixLength = static_cast<std::uint32_t>(prefix.size());
        binding.ns = ns;
        binding.kind = kind;
        if (!prefix.empty()) {
            prefixes_.append(prefix);
        }
        bindings_.push_back(binding);
    }
    // Drops the bindings from `mark` on.
    void popTo(std::size_t mark) {
        if (mark < bindings_.size()) {
            prefixes_.truncate(bindings_[mark].prefixStart);
            bindings_.resize(mark);
        }
    }

    // The binding a prefix of the start tag from `mark` needs; returns
    // whether it owes a declaration.
    bool pushImplicit(std::u16string_view prefix, int ns, std::size_t mark);
    // Records an xmlns attribute of the start tag from `mark` (the prefix
    // "" for the default namespace, which then goes into `defaultNs`);
    // returns whether its declaration is written.
    bool pushExplicit(std::u16string_view prefix, std::u16string_view nsName, std::size_t mark,
                      int& defaultNs);
    // A prefix bound nowhere: "p" and the binding-stack depth minus 2, with a
    // further number appended while that prefix is taken.
    const std::u16string& generatePrefix();

    // Writes the declarations still owed from `mark` on, after the
    // attributes, the most recent first.
    void writeOwedDeclarations(std::size_t mark, XmlTextWriter& text);

  private:
    bool omitDuplicates_;
    std::vector<std::u16string> namespaces_; // 0: none, 1: xml, 2: xmlns
    int lastNamespace_ = 0;
    std::vector<Binding> bindings_;
    UnitStack prefixes_;
    std::u16string generated_;
};

} // namespace wtarvel
