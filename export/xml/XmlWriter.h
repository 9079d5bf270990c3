#pragma once

#include "export/xml/XmlCharType.h"
#include "export/xml/XmlTextWriter.h"
#include "export/xml/XmlWriterSettings.h"
#include "export/zip/Stream.h"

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

    enum class XmlSpace { None, Default, Preserve };

    // Writes to `output`, which must outlive the writer. The writer keeps
    // the settings.
    explicit XmlWriter(Stream& output, XmlWriterSettings settings = XmlWriterSettings());
    // Closes the writer; errors are swallowed here, call close() to see them.
    ~XmlWriter();

    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    const XmlWriterSettings& settings() const { return settings_; }
    State state() const { return state_; }

    // Writes the XML declaration now instead of before the root element.
    void writeStartDocument();

    // An element in the default namespace in force.
    void writeStartElement(std::u16string_view localName);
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

    void writeAttributeString(std::u16string_view localName, std::u16string_view value);
    // An 8-bit value is taken as UTF-8 (plain ASCII in practice).
    void writeAttributeString(std::u16string_view localName, std::string_view value);
    void writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                              std::optional<std::u16string_view> ns, std::u16string_view value);
    void writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                              std::optional<std::u16string_view> ns, std::string_view value);
    void writeAttributeInteger(std::u16string_view localName, std::int32_t value);
    void writeAttributeBoolean(std::u16string_view localName, bool value);
    void writeAttributeFloat(std::u16string_view localName, float value);

    // The element with the text as content; an empty value gives an empty
    // element.
    void writeElementString(std::u16string_view localName, std::u16string_view value);
    // Text content, or the value of the open attribute. Empty text writes
    // nothing and leaves an open start tag open.
    void writeString(std::u16string_view text);
    void writeValue(std::u16string_view text);
    void writeEndElement();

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
                grow(units.size());
            }
            XmlTextWriter::copyUnits(data_.get() + size_, units.data(), units.size());
            size_ += units.size();
        }
        void truncate(std::size_t size) { size_ = size; }
        std::u16string_view view(std::size_t start, std::size_t length) const {
            return {data_.get() + start, length};
        }

      private:
        void grow(std::size_t extra);

        std::unique_ptr<char16_t[]> data_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    struct Binding {
        std::u16string prefix;
        int ns = 0; // index into namespaces_
        NamespaceKind kind = NamespaceKind::Implied;
    };

    struct ElementScope {
        std::uint32_t nameStart = 0; // prefix then local name in elementNames_
        std::uint32_t prefixLength = 0;
        std::uint32_t localLength = 0;
        std::uint32_t bindingMark = 0; // bindings pushed for this element start here
        XmlSpace space = XmlSpace::None;
        int lang = -1; // index into langs_, -1 for none
        bool ownLang = false;
    };

    struct AttributeName {
        std::size_t start = 0; // prefix then local name in attributeNames_
        std::size_t prefixLength = 0;
        std::size_t localLength = 0;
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
    // The default namespace in force.
    int defaultNamespace() const;
    void attributeValue(std::u16string_view value);
    void endAttribute();
    // Ends the innermost element: " />" while its start tag is open,
    // else an end tag.
    void endElement();

    void checkUsable() const;
    void fail();
    // The state after the operation; throws when it is not allowed now.
    State checkToken(Token token) const;
    // checkToken() plus what must precede the operation: completing an open
    // attribute or start tag, writing the declaration.
    void advance(Token token);
    [[noreturn]] void throwInvalidToken(Token token) const;
    void closeStartTag(bool emptyElement);

    int internNamespace(std::u16string_view ns);
    // Innermost binding of the prefix, or -1.
    int lookupNamespace(std::u16string_view prefix) const;
    // Innermost binding of the namespace whose prefix is not rebound by a
    // more inner binding, or -1.
    int lookupPrefix(int ns) const;
    void pushBinding(std::u16string_view prefix, int ns, NamespaceKind kind);
    void pushImplicit(std::u16string_view prefix, int ns);
    bool pushExplicit(std::u16string_view prefix, std::u16string_view ns);
    const std::u16string& generatePrefix();

    void addAttribute(std::u16string_view prefix, std::u16string_view localName, int ns);
    std::u16string_view attributePrefix(const AttributeName& name) const;
    std::u16string_view attributeLocalName(const AttributeName& name) const;

    const std::u16string& widen(std::string_view text);

    XmlWriterSettings settings_;
    XmlTextWriter text_;
    const std::uint8_t* classes_;
    State state_ = State::Start;
    bool fragment_;

    std::vector<std::u16string> namespaces_; // 0: none, 1: xml, 2: xmlns
    int lastNamespace_ = 0;
    std::vector<Binding> bindings_; // slots are reused, bindingCount_ are in use
    std::size_t bindingCount_ = 0;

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
