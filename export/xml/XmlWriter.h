#pragma once

#include "export/stream/Stream.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlTextWriter.h"
#include "export/xml/XmlWriterSettings.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace wtarvel {

// Serialises one XML document (a package part) straight into a stream.
//
// The writer checks the order of calls, resolves namespace prefixes, decides
// which namespace declarations to write, handles xmlns, xml:space and
// xml:lang attributes and rejects duplicate attributes; its XmlTextWriter
// escapes and encodes the characters. Nothing is ever indented or separated
// by line breaks. Every error is an XmlWriterError; after one, the writer
// refuses everything but close().
class XmlWriter {
  public:
    // The operations, numbered as the invalid-operation message reports them.
    enum class Token : int {
        StartDocument = 0,
        StartElement = 1,
        StartAttribute = 2,
        EndAttribute = 3,
        Text = 4,
        EndElement = 5
    };
    static constexpr int TokenCount = 6;

    // The writer states, numbered as the invalid-operation message reports
    // them.
    enum class State : int {
        Start = 0,     // nothing written yet
        Prolog = 1,    // declaration written, no root element yet
        Element = 2,   // a start tag is open for attributes
        Attribute = 3, // inside an attribute value
        Content = 4,   // inside an element, after its start tag
        AfterRoot = 5, // the root element has ended (fragments: top level)
        Closed = 6,
        Error = 7
    };

    enum class XmlSpace : std::uint8_t { None, Default, Preserve };

    // Writes to `output`, which must outlive the writer. The writer keeps
    // the settings.
    explicit XmlWriter(Stream& output, XmlWriterSettings settings = XmlWriterSettings());
    // Closes the writer; errors are swallowed here, call close() to see them.
    ~XmlWriter();

    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    State state() const { return state_; }

    // Writes the XML declaration now instead of before the root element.
    void writeStartDocument();

    // An element in the default namespace in force.
    void writeStartElement(std::u16string_view localName) {
        // The common case inside the root is done here, inline: no
        // declaration, no namespace work beyond taking the default namespace.
        if ((state_ == State::Content || state_ == State::Element) && isName(localName)) {
            try {
                if (state_ == State::Element) {
                    closeStartTag(false);
                }
                state_ = State::Element;
                openPlainElement(localName);
            } catch (...) {
                fail();
                throw;
            }
            return;
        }
        startElement(std::nullopt, localName, std::nullopt);
    }
    // An element in namespace `ns`, with the prefix bound to it in scope or
    // else as the default namespace.
    void writeStartElement(std::u16string_view localName, std::u16string_view ns);
    // An element with an explicit prefix ("" for none); without `ns` the
    // namespace bound to the prefix is used.
    void writeStartElement(std::u16string_view prefix, std::u16string_view localName,
                           std::optional<std::u16string_view> ns);

    // An attribute whose value follows through writeString(). Prefix
    // "xmlns" (or local name "xmlns" without prefix) declares a namespace;
    // "xml" with "space" or "lang" is the special attribute.
    void writeStartAttribute(std::u16string_view prefix, std::u16string_view localName,
                             std::optional<std::u16string_view> ns);
    void writeEndAttribute();

    void writeAttributeString(std::u16string_view localName, std::u16string_view value) {
        // The common case: a plain attribute of the open start tag.
        if (state_ == State::Element && isName(localName) && !isXmlns(localName)) {
            try {
                if (!addPlainAttribute(localName)) {
                    addAttribute(u"", localName, 0);
                }
                text_.writeAttribute(localName, value);
            } catch (...) {
                fail();
                throw;
            }
            return;
        }
        attributeChecked(localName, value);
    }
    // An 8-bit value is taken as UTF-8 (plain ASCII in practice).
    void writeAttributeString(std::u16string_view localName, std::string_view value);
    void writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                              std::optional<std::u16string_view> ns, std::u16string_view value);
    void writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                              std::optional<std::u16string_view> ns, std::string_view value);
    void writeAttributeInteger(std::u16string_view localName, std::int32_t value) {
        if (state_ == State::Element && isName(localName) && !isXmlns(localName)) {
            try {
                if (!addPlainAttribute(localName)) {
                    addAttribute(u"", localName, 0);
                }
                char digits[16] = {};
                const auto result = std::to_chars(digits, digits + sizeof digits, value);
                text_.writeAsciiAttribute(localName, digits,
                                          static_cast<std::size_t>(result.ptr - digits));
            } catch (...) {
                fail();
                throw;
            }
            return;
        }
        integerAttributeChecked(localName, value);
    }
    void writeAttributeBoolean(std::u16string_view localName, bool value);
    void writeAttributeFloat(std::u16string_view localName, float value);

    // The element with the text as content; an empty value gives an empty
    // element.
    void writeElementString(std::u16string_view localName, std::u16string_view value);
    // Text content, or the value of the open attribute. Empty text writes
    // nothing and leaves an open start tag open.
    void writeString(std::u16string_view text) {
        if (state_ == State::Content || state_ == State::Element) {
            if (text.empty()) {
                return;
            }
            try {
                if (state_ == State::Element) {
                    closeStartTag(false);
                }
                state_ = State::Content;
                text_.writeText(text);
            } catch (...) {
                fail();
                throw;
            }
            return;
        }
        stringChecked(text);
    }
    void writeValue(std::u16string_view text);
    void writeEndElement() {
        if ((state_ == State::Content || state_ == State::Element) && !elements_.empty()) {
            try {
                endElement();
            } catch (...) {
                fail();
                throw;
            }
            return;
        }
        endElementChecked();
    }

    // Encodes and writes the buffered characters.
    void flush();
    // Ends the open elements, flushes and refuses further output. Also done
    // on destruction; later calls do nothing.
    void close();

    // xml:space and xml:lang in force in the innermost open element.
    XmlSpace xmlSpace() const;
    std::u16string xmlLang() const;

    // The single-precision value in general format, as
    // writeAttributeFloat() writes it: widened to double, at most 15
    // significant digits, fixed notation for 0 and for magnitudes from
    // 0.0001 below 10^15, otherwise "d.dddE[-]x".
    static std::string formatFloat(float value);

  private:
    enum class NamespaceKind { Written, NeedToWrite, Implied, Special };
    enum class SpecialAttribute { None, DefaultXmlns, PrefixedXmlns, XmlSpace, XmlLang };

    // A growable run of UTF-16 units (the names of the open elements, the
    // attribute names of the current start tag), appended to and cut back
    // without library calls.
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

    struct Binding {
        std::uint32_t prefixStart = 0; // in bindingPrefixes_
        std::uint32_t prefixLength = 0;
        int ns = 0; // index into namespaces_
        NamespaceKind kind = NamespaceKind::Implied;
    };

    struct ElementScope {
        std::uint32_t nameStart = 0; // prefix then local name in elementNames_
        std::uint32_t prefixLength = 0;
        std::uint32_t localLength = 0;
        std::uint32_t bindingMark = 0; // bindings pushed for this element start here
        XmlSpace space = XmlSpace::None;
        int lang = -1;     // index into langs_, -1 for none
        int defaultNs = 0; // the default namespace in force inside the element
        bool ownLang = false;
        bool pendingDeclarations = false; // a need-to-write binding was pushed
    };

    struct AttributeName {
        std::uint32_t start = 0; // prefix then local name in attributeNames_
        std::uint32_t prefixLength = 0;
        std::uint32_t localLength = 0;
        int ns = 0;
    };

    void startElement(std::optional<std::u16string_view> prefix, std::u16string_view localName,
                      std::optional<std::u16string_view> ns);
    // Pushes the element's scope and its own binding and writes "<name".
    // inDefaultNamespace: no prefix and ns is the default namespace in force.
    void openElement(std::u16string_view prefix, std::u16string_view localName, int ns,
                     bool inDefaultNamespace);
    // Whether the name is a non-empty name of the name classes.
    bool isName(std::u16string_view name) const {
        if (name.empty() || (classes_[name[0]] & XmlCharType::NameStart) == 0) {
            return false;
        }
        for (std::size_t i = 1; i < name.size(); ++i) {
            if ((classes_[name[i]] & XmlCharType::Name) == 0) {
                return false;
            }
        }
        return true;
    }
    // The default namespace in force (outside the root: none, index 0).
    int defaultNamespace() const { return elements_.empty() ? 0 : elements_.back().defaultNs; }
    void attributeValue(std::u16string_view value);
    void endAttribute();
    // Ends the innermost element: " />" while its start tag is open,
    // else an end tag.
    void endElement() {
        const ElementScope& scope = elements_.back();
        if (state_ == State::Element) {
            closeStartTag(true);
        } else {
            text_.writeEndElement(
                elementNames_.view(scope.nameStart, scope.prefixLength),
                elementNames_.view(scope.nameStart + scope.prefixLength, scope.localLength));
        }
        popBindings(scope.bindingMark);
        elementNames_.truncate(scope.nameStart);
        if (scope.ownLang) {
            langs_.pop_back();
        }
        elements_.pop_back();
        state_ = elements_.empty() ? State::AfterRoot : State::Content;
    }
    // The general forms of the operations inlined above.
    void endElementChecked();
    void attributeChecked(std::u16string_view localName, std::u16string_view value);
    void integerAttributeChecked(std::u16string_view localName, std::int32_t value);
    void stringChecked(std::u16string_view text);
    // An element without prefix in the default namespace in force.
    void openPlainElement(std::u16string_view localName) {
        const int ns = defaultNamespace();
        ElementScope scope;
        scope.nameStart = static_cast<std::uint32_t>(elementNames_.size());
        scope.localLength = static_cast<std::uint32_t>(localName.size());
        scope.bindingMark = static_cast<std::uint32_t>(bindings_.size());
        scope.defaultNs = ns;
        if (!elements_.empty()) {
            scope.space = elements_.back().space;
            scope.lang = elements_.back().lang;
        }
        elementNames_.append(localName);
        elements_.push_back(scope);
        resetAttributes();
        pushBinding({}, ns, NamespaceKind::Implied);
        text_.writeStartElement({}, localName);
    }
    // The local name that makes an attribute a default-namespace declaration.
    static bool isXmlns(std::u16string_view name) {
        return name.size() == 5 && name[0] == u'x' && name == u"xmlns";
    }

    void checkUsable() const;
    void fail();
    // The state after the operation; throws when it is not allowed now.
    State checkToken(Token token) const;
    // checkToken() plus what must precede the operation: completing an open
    // attribute or start tag, writing the declaration.
    void advance(Token token);
    [[noreturn]] void throwInvalidToken(Token token) const;
    // Declarations owed, then ">" or " />".
    void closeStartTag(bool emptyElement) {
        if (elements_.back().pendingDeclarations) {
            writePendingDeclarations();
        }
        text_.writeStartTagEnd(emptyElement);
    }
    void writePendingDeclarations();

    int internNamespace(std::u16string_view ns);
    // Innermost binding of the prefix, or -1.
    int lookupNamespace(std::u16string_view prefix) const;
    // Innermost binding of the namespace whose prefix is not rebound by a
    // more inner binding, or -1.
    int lookupPrefix(int ns) const;
    std::u16string_view prefixOf(const Binding& binding) const {
        return bindingPrefixes_.view(binding.prefixStart, binding.prefixLength);
    }
    void pushBinding(std::u16string_view prefix, int ns, NamespaceKind kind) {
        Binding binding;
        binding.prefixStart = static_cast<std::uint32_t>(bindingPrefixes_.size());
        binding.prefixLength = static_cast<std::uint32_t>(prefix.size());
        binding.ns = ns;
        binding.kind = kind;
        if (!prefix.empty()) {
            bindingPrefixes_.append(prefix);
        }
        bindings_.push_back(binding);
        if (kind == NamespaceKind::NeedToWrite) {
            elements_.back().pendingDeclarations = true;
        }
    }
    // Drops the bindings from `mark` on.
    void popBindings(std::size_t mark) {
        if (mark < bindings_.size()) {
            bindingPrefixes_.truncate(bindings_[mark].prefixStart);
            bindings_.resize(mark);
        }
    }
    void pushImplicit(std::u16string_view prefix, int ns);
    bool pushExplicit(std::u16string_view prefix, std::u16string_view ns);
    const std::u16string& generatePrefix();

    void addAttribute(std::u16string_view prefix, std::u16string_view localName, int ns);
    // addAttribute() for an attribute without prefix and namespace, as long
    // as the tag has few attributes; false when the general one must do.
    bool addPlainAttribute(std::u16string_view localName) {
        if (attributes_.size() >= AttributeHashThreshold) {
            return false;
        }
        const std::size_t length = localName.size();
        for (const AttributeName& other : attributes_) {
            // Same local name and no prefix or no namespace.
            if (other.localLength == length && (other.prefixLength == 0 || other.ns == 0) &&
                attributeNames_.at(other.start + other.prefixLength) == localName[0] &&
                attributeLocalName(other) == localName) {
                throwDuplicateAttribute(u"", localName);
            }
        }
        AttributeName name;
        name.start = static_cast<std::uint32_t>(attributeNames_.size());
        name.localLength = static_cast<std::uint32_t>(length);
        attributeNames_.append(localName);
        attributes_.push_back(name);
        return true;
    }
    void resetAttributes() {
        attributes_.clear();
        attributeNames_.truncate(0);
        if (attributesHashed_) {
            clearAttributeHash();
        }
    }
    void clearAttributeHash();
    [[noreturn]] static void throwDuplicateAttribute(std::u16string_view prefix,
                                                     std::u16string_view localName);
    // From the 14th attribute of a start tag on, duplicates are found by
    // hashing.
    static constexpr std::size_t AttributeHashThreshold = 13;
    std::u16string_view attributePrefix(const AttributeName& name) const {
        return attributeNames_.view(name.start, name.prefixLength);
    }
    std::u16string_view attributeLocalName(const AttributeName& name) const {
        return attributeNames_.view(name.start + name.prefixLength, name.localLength);
    }

    const std::u16string& widen(std::string_view text);

    XmlWriterSettings settings_;
    XmlTextWriter text_;
    const std::uint8_t* classes_;
    State state_ = State::Start;
    bool fragment_;

    std::vector<std::u16string> namespaces_; // 0: none, 1: xml, 2: xmlns
    int lastNamespace_ = 0;
    std::vector<Binding> bindings_;
    UnitStack bindingPrefixes_;

    std::vector<ElementScope> elements_;
    UnitStack elementNames_;
    std::vector<std::u16string> langs_;

    std::vector<AttributeName> attributes_;
    UnitStack attributeNames_;
    bool attributesHashed_ = false;
    std::unordered_set<std::u16string> attributesByPrefix_;
    std::unordered_set<std::u16string> attributesByNamespace_;

    SpecialAttribute special_ = SpecialAttribute::None;
    std::u16string declaredPrefix_;
    std::u16string specialValue_;

    std::u16string prefixScratch_;
    std::u16string widened_;
    std::u16string generated_;
};

} // namespace wtarvel
