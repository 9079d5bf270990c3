#pragma once

#include "export/stream/Stream.h"
#include "export/xml/UnitStack.h"
#include "export/xml/XmlAttributeNames.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlNamespaceScope.h"
#include "export/xml/XmlTextWriter.h"
#include "export/xml/XmlWriterSettings.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

// Serialises one XML document (a package part) straight into a stream.
//
// The writer checks the order of calls, resolves namespace prefixes, decides
// which namespace declarations to write (the bindings in force are its
// XmlNamespaceScope), handles xmlns, xml:space and xml:lang attributes and
// rejects duplicate attributes (XmlAttributeNames); its XmlTextWriter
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
                if (!attributes_.addPlain(localName)) {
                    addAttribute(u"", localName, XmlNamespaceScope::NoNamespace);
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
                if (!attributes_.addPlain(localName)) {
                    addAttribute(u"", localName, XmlNamespaceScope::NoNamespace);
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
    enum class SpecialAttribute { None, DefaultXmlns, PrefixedXmlns, XmlSpace, XmlLang };

    struct ElementScope {
        std::uint32_t nameStart = 0; // prefix then local name in elementNames_
        std::uint32_t prefixLength = 0;
        std::uint32_t localLength = 0;
        std::uint32_t bindingMark = 0; // bindings pushed for this element start here
        XmlSpace space = XmlSpace::None;
        int lang = -1;     // index into langs_, -1 for none
        int defaultNs = 0; // the default namespace in force inside the element
        bool ownLang = false;
        bool pendingDeclarations = false; // a binding owes its declaration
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
        namespaces_.popTo(scope.bindingMark);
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
        scope.bindingMark = static_cast<std::uint32_t>(namespaces_.mark());
        scope.defaultNs = ns;
        if (!elements_.empty()) {
            scope.space = elements_.back().space;
            scope.lang = elements_.back().lang;
        }
        elementNames_.append(localName);
        elements_.push_back(scope);
        attributes_.reset();
        namespaces_.push({}, ns, XmlNamespaceScope::Kind::Implied);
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
    // Records an xmlns attribute of the open start tag; returns whether its
    // declaration is written.
    bool declareNamespace(std::u16string_view prefix, std::u16string_view ns) {
        ElementScope& scope = elements_.back();
        return namespaces_.pushExplicit(prefix, ns, scope.bindingMark, scope.defaultNs);
    }
    void addAttribute(std::u16string_view prefix, std::u16string_view localName, int ns) {
        attributes_.add(prefix, localName, ns, namespaces_);
    }

    const std::u16string& widen(std::string_view text);

    XmlWriterSettings settings_;
    XmlTextWriter text_;
    const std::uint8_t* classes_;
    State state_ = State::Start;
    bool fragment_;

    XmlNamespaceScope namespaces_;

    std::vector<ElementScope> elements_;
    UnitStack elementNames_;
    std::vector<std::u16string> langs_;

    XmlAttributeNames attributes_;

    SpecialAttribute special_ = SpecialAttribute::None;
    std::u16string declaredPrefix_;
    std::u16string specialValue_;

    std::u16string prefixScratch_;
    std::u16string widened_;
};

} // namespace wtarvel
