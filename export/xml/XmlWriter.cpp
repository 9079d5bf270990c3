#include "export/xml/XmlWriter.h"

#include "base/Utf8.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlWriterError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wtarvel {

namespace {

constexpr std::u16string_view XmlNamespace = XmlNamespaceScope::XmlNamespace;
constexpr std::u16string_view XmlnsNamespace = XmlNamespaceScope::XmlnsNamespace;
constexpr int NoNamespace = XmlNamespaceScope::NoNamespace;
constexpr int XmlNamespaceId = XmlNamespaceScope::XmlNamespaceId;
constexpr int XmlnsNamespaceId = XmlNamespaceScope::XmlnsNamespaceId;

using State = XmlWriter::State;
// The error state doubles as the mark for a forbidden step in the tables; no permitted step leads
// to it, so the two meanings cannot be confused.
constexpr State Invalid = State::Error;

// Next state per operation (rows, in Token order) and current state
// (columns Start .. AfterRoot). Invalid marks an operation that would make
// the output ill-formed. A start tag or attribute still open is completed
// before the operation is carried out.
constexpr State DocumentTable[XmlWriter::TokenCount][6] = {
    // StartDocument
    {State::Prolog, Invalid, Invalid, Invalid, Invalid, Invalid},
    // StartElement
    {State::Element, State::Element, State::Element, State::Element, State::Element, Invalid},
    // StartAttribute
    {Invalid, Invalid, State::Attribute, State::Attribute, Invalid, Invalid},
    // EndAttribute
    {Invalid, Invalid, Invalid, State::Element, Invalid, Invalid},
    // Text
    {Invalid, Invalid, State::Content, State::Attribute, State::Content, Invalid},
    // EndElement (the caller decides between Content and AfterRoot)
    {Invalid, Invalid, State::Content, State::Content, State::Content, Invalid},
};

// Fragments allow top-level text and any number of top-level elements.
constexpr State FragmentTable[XmlWriter::TokenCount][6] = {
    {Invalid, Invalid, Invalid, Invalid, Invalid, Invalid},
    {State::Element, State::Element, State::Element, State::Element, State::Element,
     State::Element},
    {Invalid, Invalid, State::Attribute, State::Attribute, Invalid, Invalid},
    {Invalid, Invalid, Invalid, State::Element, Invalid, Invalid},
    {State::AfterRoot, State::AfterRoot, State::Content, State::Attribute, State::Content,
     State::AfterRoot},
    {Invalid, Invalid, State::Content, State::Content, State::Content, Invalid},
};

// Takes four bits at a time from the top, so the result always has four digits: a space gives
// 0x0020.
std::string hexUnit(char16_t unit) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits[(unit >> shift) & 0xF];
    }
    return text;
}

void checkName(std::u16string_view name) {
    const std::size_t index = XmlCharType::invalidNameIndex(name);
    if (index != std::u16string_view::npos) {
        throw XmlWriterError("The name '" + XmlWriterError::quote(name) +
                             "' is invalid: " + hexUnit(name[index]) + " at index " +
                             std::to_string(index) + " is not a name character.");
    }
}

[[noreturn]] void throwReservedPrefix(std::u16string_view prefix) {
    if (prefix == u"xml") {
        throw XmlWriterError("The prefix 'xml' is reserved for the namespace '" +
                             XmlWriterError::quote(XmlNamespace) + "'.");
    }
    throw XmlWriterError("The prefix '" + XmlWriterError::quote(prefix) + "' is reserved.");
}

[[noreturn]] void throwReservedNamespace(std::u16string_view ns) {
    throw XmlWriterError("The reserved namespace '" + XmlWriterError::quote(ns) +
                         "' cannot be bound to another prefix.");
}

// Returns a view into the caller's text, not a copy; text that is all white space gives an empty
// view.
std::u16string_view trimWhiteSpace(std::u16string_view text) {
    while (!text.empty() && XmlCharType::isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && XmlCharType::isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII digits of a number as UTF-16.
std::u16string_view widenAscii(std::string_view ascii, char16_t* out) {
    // The caller's buffer must hold ascii.size() units, and the returned view is good only as long
    // as that buffer. Nothing is terminated with a null.
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        out[i] = static_cast<char16_t>(ascii[i]);
    }
    return {out, ascii.size()};
}

} // namespace

XmlWriter::XmlWriter(Stream& output, XmlWriterSettings settings)
    : settings_(std::move(settings)), text_(output, settings_), classes_(XmlCharType::table()),
      fragment_(settings_.ConformanceLevel == XmlConformanceLevel::Fragment),
      namespaces_(settings_.NamespaceHandling) {
    // Room for the usual depth of a part; the stack grows beyond.
    elements_.reserve(64);
}

// Finishes a writer its owner did not close. After an earlier close() the state is Closed and this
// does nothing, so a caller who needs to hear of a failed last write has to call close() first.
XmlWriter::~XmlWriter() {
    try {
        close();
    } catch (...) {
        // Nothing may leave a destructor; close() reports errors to callers
        // that want them.
    }
}

// --- state -----------------------------------------------------------------

void XmlWriter::checkUsable() const {
    // Comes first in the writing methods, outside their try blocks, so a refused call changes
    // nothing. It also keeps both states away from the tables, which have no column for them.
    if (state_ == State::Closed || state_ == State::Error) {
        throw XmlWriterError("The Writer is closed or in error state.");
    }
}

// Closed is final and is not turned back into Error.
void XmlWriter::fail() {
    if (state_ != State::Closed) {
        state_ = State::Error;
    }
}

void XmlWriter::throwInvalidToken(Token token) const {
    std::string message = "Token ord=" + std::to_string(static_cast<int>(token)) +
                          " in state ord=" + std::to_string(static_cast<int>(state_)) +
                          " would result in an invalid XML document.";
    // The hint appears only where fragment rules differ: before or after the root element of a
    // full document. Inside an element a fragment would refuse the call as well.
    if (!fragment_ &&
        (state_ == State::Start || state_ == State::Prolog || state_ == State::AfterRoot)) {
        message += " Set ConformanceLevel to Fragment to write an XML fragment.";
    }
    throw XmlWriterError(message);
}

// Looks up the next state without changing anything. The state must be one of the six from Start
// to AfterRoot, as it is used as a column index.
XmlWriter::State XmlWriter::checkToken(Token token) const {
    const State next =
        (fragment_ ? FragmentTable
                   : DocumentTable)[static_cast<int>(token)][static_cast<int>(state_)];
    if (next == Invalid) {
        throwInvalidToken(token);
    }
    return next;
}

void XmlWriter::advance(Token token) {
    // The next state is taken from the state at the time of the call, before the steps below
    // change it, so a forbidden call throws with nothing written.
    const State next = checkToken(token);
    // Text and EndAttribute belong to the open attribute; other tokens end it first.
    // endAttribute() sets the state to Element, so a child element started with an attribute open
    // also reaches the start tag step below.
    if (state_ == State::Attribute && token != Token::Text && token != Token::EndAttribute) {
        endAttribute();
    }
    // The declaration has to be the first output, so it is tied to the Start state, which is left
    // in this same call. A root element after writeStartDocument() finds Prolog and does not write
    // it again.
    if (state_ == State::Start && !fragment_ && !settings_.OmitXmlDeclaration &&
        (token == Token::StartElement || token == Token::StartDocument)) {
        text_.writeXmlDeclaration(settings_.Standalone);
    }
    // A further attribute leaves the start tag open; a child or text needs its ">" first.
    if (state_ == State::Element && (token == Token::StartElement || token == Token::Text)) {
        closeStartTag(false);
    }
    state_ = next;
}

void XmlWriter::writePendingDeclarations() {
    ElementScope& scope = elements_.back();
    namespaces_.writeOwedDeclarations(scope.bindingMark, text_);
    scope.pendingDeclarations = false;
}

// --- elements ---------------------------------------------------------------

void XmlWriter::writeStartDocument() {
    // Allowed only as the first call of a full document; the fragment table refuses it in every
    // state. With the declaration omitted, only the state changes.
    checkUsable();
    try {
        advance(Token::StartDocument);
    } catch (...) {
        // Part of the output may already be in the buffer when an exception arrives, so the writer
        // cannot carry on from here. The other writing methods do the same.
        fail();
        throw;
    }
}

// No prefix at all lets startElement() pick one that is in scope; an empty prefix, as the next
// overload can pass, is taken as a demand for the default namespace.
void XmlWriter::writeStartElement(std::u16string_view localName, std::u16string_view ns) {
    startElement(std::nullopt, localName, ns);
}

void XmlWriter::writeStartElement(std::u16string_view prefix, std::u16string_view localName,
                                  std::optional<std::u16string_view> ns) {
    startElement(prefix, localName, ns);
}

void XmlWriter::startElement(std::optional<std::u16string_view> prefix,
                             std::u16string_view localName, std::optional<std::u16string_view> ns) {
    checkUsable();
    try {
        if (localName.empty()) {
            throw XmlWriterError("The empty string is not a valid local name.");
        }
        checkName(localName);
        advance(Token::StartElement);

        std::u16string_view usedPrefix;
        int nsId = NoNamespace;
        if (!prefix) {
            if (ns) {
                nsId = namespaces_.intern(*ns);
                // Its one binding, "xmlns", names no element.
                if (nsId == XmlnsNamespaceId) {
                    throwReservedNamespace(namespaces_.name(nsId));
                }
                const int found = namespaces_.lookupPrefix(nsId);
                if (found >= 0) {
                    prefixScratch_ = namespaces_.prefixOf(namespaces_.binding(found));
                    usedPrefix = prefixScratch_;
                }
            } else {
                nsId = defaultNamespace();
            }
        } else if (!prefix->empty()) {
            checkName(*prefix);
            if (ns) {
                nsId = namespaces_.intern(*ns);
            } else {
                const int found = namespaces_.lookupNamespace(*prefix);
                nsId = found >= 0 ? namespaces_.binding(found).ns : NoNamespace;
            }
            if (nsId == NoNamespace) {
                throw XmlWriterError("Cannot use a prefix with an empty namespace.");
            }
            if (*prefix == u"xmlns") {
                throwReservedPrefix(*prefix);
            }
            if (*prefix == u"xml" ? nsId != XmlNamespaceId
                                  : (nsId == XmlNamespaceId || nsId == XmlnsNamespaceId)) {
                if (*prefix == u"xml") {
                    throwReservedPrefix(*prefix);
                }
                throwReservedNamespace(namespaces_.name(nsId));
            }
            usedPrefix = *prefix;
        } else {
            nsId = ns ? namespaces_.intern(*ns) : defaultNamespace();
            if (nsId == XmlNamespaceId || nsId == XmlnsNamespaceId) {
                throwReservedNamespace(namespaces_.name(nsId));
            }
        }

        openElement(usedPrefix, localName, nsId, usedPrefix.empty() && nsId == defaultNamespace());
    } catch (...) {
        fail();
        throw;
    }
}

void XmlWriter::openElement(std::u16string_view prefix, std::u16string_view localName, int ns,
                            bool inDefaultNamespace) {
    ElementScope scope;
    scope.nameStart = static_cast<std::uint32_t>(elementNames_.size());
    scope.prefixLength = static_cast<std::uint32_t>(prefix.size());
    scope.localLength = static_cast<std::uint32_t>(localName.size());
    scope.bindingMark = static_cast<std::uint32_t>(namespaces_.mark());
    if (!elements_.empty()) {
        scope.space = elements_.back().space;
        scope.lang = elements_.back().lang;
    }
    scope.defaultNs = prefix.empty() ? ns : defaultNamespace();
    if (!prefix.empty()) {
        elementNames_.append(prefix);
    }
    elementNames_.append(localName);
    elements_.push_back(scope);

    attributes_.reset();

    // Every element binds its own prefix.
    if (inDefaultNamespace) {
        namespaces_.push(prefix, ns, XmlNamespaceScope::Kind::Implied);
    } else if (namespaces_.pushImplicit(prefix, ns, scope.bindingMark)) {
        elements_.back().pendingDeclarations = true;
    }
    text_.writeStartElement(prefix, localName);
}

void XmlWriter::endElementChecked() {
    checkUsable();
    try {
        if (elements_.empty()) {
            throw XmlWriterError("There was no XML start tag open.");
        }
        // Called for its check alone: the table cannot tell whether this element is the root, so
        // the state it returns is not used here.
        checkToken(Token::EndElement);
        if (state_ == State::Attribute) {
            endAttribute();
        }
        endElement();
    } catch (...) {
        fail();
        throw;
    }
}

void XmlWriter::writeElementString(std::u16string_view localName, std::u16string_view value) {
    writeStartElement(localName);
    // Without text the element stays empty, with nothing to close its start tag before the end.
    if (!value.empty()) {
        writeString(value);
    }
    writeEndElement();
}

// --- attributes -------------------------------------------------------------

void XmlWriter::writeStartAttribute(std::u16string_view prefix, std::u16string_view localName,
                                    std::optional<std::u16string_view> ns) {
    checkUsable();
    try {
        std::u16string_view usedPrefix = prefix;
        if (localName.empty()) {
            if (prefix != u"xmlns") {
                throw XmlWriterError("The empty string is not a valid local name.");
            }
            localName = u"xmlns";
            usedPrefix = u"";
        }
        checkName(localName);
        advance(Token::StartAttribute);
        special_ = SpecialAttribute::None;
        specialValue_.clear();

        int nsId = NoNamespace;
        if (ns) {
            nsId = namespaces_.intern(*ns);
        } else if (!usedPrefix.empty()) {
            const int found = namespaces_.lookupNamespace(usedPrefix);
            nsId = found >= 0 ? namespaces_.binding(found).ns : NoNamespace;
        }
        if (usedPrefix.empty() && nsId != NoNamespace &&
            !(localName == u"xmlns" && nsId == XmlnsNamespaceId)) {
            const int found = namespaces_.lookupPrefix(nsId);
            if (found >= 0) {
                prefixScratch_ = namespaces_.prefixOf(namespaces_.binding(found));
                usedPrefix = prefixScratch_;
            }
        }

        const auto startDefaultXmlns = [&] {
            special_ = SpecialAttribute::DefaultXmlns;
            addAttribute(u"", localName, XmlnsNamespaceId);
        };
        if (usedPrefix.empty()) {
            if (localName == u"xmlns") {
                if (nsId != NoNamespace && nsId != XmlnsNamespaceId) {
                    throwReservedPrefix(u"xmlns");
                }
                startDefaultXmlns();
                return;
            }
            if (nsId != NoNamespace) {
                // Attributes never take the default namespace.
                prefixScratch_ = namespaces_.generatePrefix();
                usedPrefix = prefixScratch_;
            }
        } else {
            if (usedPrefix == u"xmlns") {
                if (nsId != NoNamespace && nsId != XmlnsNamespaceId) {
                    throwReservedPrefix(u"xmlns");
                }
                special_ = SpecialAttribute::PrefixedXmlns;
                declaredPrefix_.assign(localName);
                addAttribute(u"xmlns", localName, XmlnsNamespaceId);
                return;
            }
            if (usedPrefix == u"xml") {
                if (nsId != NoNamespace && nsId != XmlNamespaceId) {
                    throwReservedPrefix(u"xml");
                }
                if (localName == u"space" || localName == u"lang") {
                    special_ = localName == u"space" ? SpecialAttribute::XmlSpace
                                                     : SpecialAttribute::XmlLang;
                    addAttribute(u"xml", localName, XmlNamespaceId);
                    return;
                }
            }
            checkName(usedPrefix);
            if (nsId == NoNamespace) {
                // An unbound prefix is dropped; a name "xmlns" left alone is
                // then the default namespace's declaration to readers.
                usedPrefix = u"";
                if (localName == u"xmlns") {
                    startDefaultXmlns();
                    return;
                }
            } else if (usedPrefix != u"xml" &&
                       (nsId == XmlNamespaceId || nsId == XmlnsNamespaceId)) {
                // Checked first: a prefix made up for it would be bound to
                // a namespace no other prefix may have.
                throwReservedNamespace(namespaces_.name(nsId));
            } else {
                const int found = namespaces_.lookupNamespace(usedPrefix);
                if (found >= 0 && static_cast<std::size_t>(found) >= elements_.back().bindingMark &&
                    namespaces_.binding(found).ns != nsId) {
                    // The prefix means something else in this start tag.
                    prefixScratch_ = namespaces_.generatePrefix();
                    usedPrefix = prefixScratch_;
                }
            }
        }

        if (!usedPrefix.empty() &&
            namespaces_.pushImplicit(usedPrefix, nsId, elements_.back().bindingMark)) {
            elements_.back().pendingDeclarations = true;
        }
        addAttribute(usedPrefix, localName, nsId);
        text_.writeStartAttribute(usedPrefix, localName);
    } catch (...) {
        fail();
        throw;
    }
}

void XmlWriter::writeEndAttribute() {
    checkUsable();
    try {
        checkToken(Token::EndAttribute);
        endAttribute();
    } catch (...) {
        fail();
        throw;
    }
}

// May be called several times for one attribute. Ordinary text goes straight through, while a
// special value is gathered because only the whole of it can be judged.
void XmlWriter::attributeValue(std::u16string_view value) {
    if (special_ == SpecialAttribute::None) {
        text_.writeAttributeValue(value);
    } else {
        specialValue_ += value;
    }
}

void XmlWriter::endAttribute() {
    state_ = State::Element;
    const SpecialAttribute special = special_;
    special_ = SpecialAttribute::None;
    switch (special) {
    case SpecialAttribute::None:
        text_.writeEndAttribute();
        break;
    case SpecialAttribute::DefaultXmlns:
        if (specialValue_ == XmlNamespace || specialValue_ == XmlnsNamespace) {
            throwReservedNamespace(specialValue_);
        }
        if (declareNamespace(u"", specialValue_)) {
            text_.writeNamespaceDeclaration(u"", specialValue_);
        }
        break;
    case SpecialAttribute::PrefixedXmlns:
        if (specialValue_.empty()) {
            throw XmlWriterError("Cannot use a prefix with an empty namespace.");
        }
        if (declaredPrefix_ == u"xmlns") {
            throwReservedPrefix(declaredPrefix_);
        }
        if (declaredPrefix_ == u"xml") {
            if (specialValue_ != XmlNamespace) {
                throwReservedPrefix(declaredPrefix_);
            }
        } else if (specialValue_ == XmlNamespace || specialValue_ == XmlnsNamespace) {
            throwReservedNamespace(specialValue_);
        }
        if (declareNamespace(declaredPrefix_, specialValue_)) {
            text_.writeNamespaceDeclaration(declaredPrefix_, specialValue_);
        }
        break;
    case SpecialAttribute::XmlSpace: {
        const std::u16string_view value = trimWhiteSpace(specialValue_);
        if (value == u"default") {
            elements_.back().space = XmlSpace::Default;
        } else if (value == u"preserve") {
            elements_.back().space = XmlSpace::Preserve;
        } else {
            throw XmlWriterError("The value '" + XmlWriterError::quote(specialValue_) +
                                 "' is not valid for xml:space; use default or preserve.");
        }
        text_.writeStartAttribute(u"xml", u"space");
        text_.writeAttributeValue(value);
        text_.writeEndAttribute();
        break;
    }
    case SpecialAttribute::XmlLang: {
        ElementScope& scope = elements_.back();
        langs_.push_back(specialValue_);
        scope.lang = static_cast<int>(langs_.size() - 1);
        scope.ownLang = true;
        text_.writeStartAttribute(u"xml", u"lang");
        text_.writeAttributeValue(specialValue_);
        text_.writeEndAttribute();
        break;
    }
    }
}

void XmlWriter::attributeChecked(std::u16string_view localName, std::u16string_view value) {
    // An empty value adds no text between the two calls, and the attribute is then written with an
    // empty pair of quotes.
    writeStartAttribute(u"", localName, std::nullopt);
    writeString(value);
    writeEndAttribute();
}

void XmlWriter::writeAttributeString(std::u16string_view localName, std::string_view value) {
    // The widened text lives in a member that the next widen() overwrites; it is used up within
    // this call.
    writeAttributeString(localName, std::u16string_view(widen(value)));
}

void XmlWriter::writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                                     std::optional<std::u16string_view> ns,
                                     std::u16string_view value) {
    writeStartAttribute(prefix, localName, ns);
    writeString(value);
    writeEndAttribute();
}

void XmlWriter::writeAttributeString(std::u16string_view prefix, std::u16string_view localName,
                                     std::optional<std::u16string_view> ns,
                                     std::string_view value) {
    writeAttributeString(prefix, localName, ns, std::u16string_view(widen(value)));
}

void XmlWriter::integerAttributeChecked(std::u16string_view localName, std::int32_t value) {
    // Sixteen characters are enough, as the longest value, -2147483648, has eleven.
    char digits[16] = {};
    char16_t wide[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    writeAttributeString(localName,
                         widenAscii({digits, static_cast<std::size_t>(result.ptr - digits)}, wide));
}

void XmlWriter::writeAttributeBoolean(std::u16string_view localName, bool value) {
    writeAttributeString(localName, value ? std::u16string_view(u"true") : u"false");
}

void XmlWriter::writeAttributeFloat(std::u16string_view localName, float value) {
    const std::string text = formatFloat(value);
    // The longest results have 21 characters: a sign, 15 digits, and either a point with a
    // two-digit negative exponent or the leading "0.000".
    char16_t wide[40];
    writeAttributeString(localName, widenAscii(text, wide));
}

// Gives up to 15 significant digits of the float's exact value, not the shortest text that reads
// back the same: 0.1f becomes 0.100000001490116.
std::string XmlWriter::formatFloat(float value) {
    const double number = value;
    if (std::isnan(number)) {
        return "NAN";
    }
    if (std::isinf(number)) {
        return number < 0 ? "-INF" : "INF";
    }
    // Also catches negative zero, which is written without its sign.
    if (number == 0) {
        return "0";
    }
    // 15 significant digits, correctly rounded and independent of the
    // locale: "-d.ddddddddddddddde-xx".
    char scientific[40];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, number,
                                      std::chars_format::scientific, 14);
    const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
    const bool negative = text.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePosition = text.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePosition; ++i) {
        if (text[i] != '.') {
            digits += text[i];
        }
    }
    // Trailing zeros go, but one digit always stays: 1.5 arrives as 1.50000000000000e+00 and
    // leaves the digits 15 with exponent 0.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    // The view is not terminated, so the exponent is copied into a string for atoi(), which
    // accepts its leading plus or minus.
    const int exponent = std::atoi(std::string(text.substr(ePosition + 1)).c_str());

    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // Plain notation covers the exponents -4 to 14; at 14 the 15 digits just fill the integer
    // part.
    if (exponent >= -4 && exponent <= 14) {
        if (exponent >= 0) {
            for (int i = 0; i <= exponent; ++i) {
                // Zeros removed above are put back where the integer part needs them: 1200 has the
                // digits 12 and exponent 3, and comes out as 1200.
                out += i < count ? digits[i] : '0';
            }
            if (count > exponent + 1) {
                out += '.';
                out.append(digits, static_cast<std::size_t>(exponent + 1));
            }
        } else {
            out += "0.";
            // The value 0.001953125 has exponent -3, so two zeros go between the point and its
            // digits.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        // For 2 to the power -20 this gives 9.5367431640625E-7: no plus sign, no zero in front of
        // the exponent, and no point after a single digit.
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

// --- text -------------------------------------------------------------------

void XmlWriter::stringChecked(std::u16string_view text) {
    checkUsable();
    // Returns before the state check, so empty text neither completes a start tag nor fails where
    // text is not allowed.
    if (text.empty()) {
        return;
    }
    try {
        advance(Token::Text);
        // advance() leaves the state at Attribute when the text belongs to an open attribute; the
        // two kinds of text are escaped by different rules.
        if (state_ == State::Attribute) {
            attributeValue(text);
        } else {
            text_.writeText(text);
        }
    } catch (...) {
        fail();
        throw;
    }
}

void XmlWriter::writeValue(std::u16string_view text) {
    writeString(text);
}

// The returned reference is to a member that the next call overwrites.
const std::u16string& XmlWriter::widen(std::string_view text) {
    widened_.clear();
    // UTF-8 never takes fewer bytes than UTF-16 takes units, four bytes giving two at most, so one
    // reservation is enough.
    widened_.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        // Not UTF-8: one replacement character per offending byte.
        utf8::appendUtf16(utf8::decode(p, end, utf8::Replacement), widened_);
    }
    return widened_;
}

// --- flushing and closing -----------------------------------------------------

void XmlWriter::flush() {
    checkUsable();
    try {
        // Sends out what is buffered and completes nothing: an open start tag or attribute stays
        // open and can be continued.
        text_.flush();
    } catch (...) {
        fail();
        throw;
    }
}

void XmlWriter::close() {
    if (state_ == State::Closed) {
        return;
    }
    try {
        // After an error no more markup is added, since the output already breaks off at an
        // unknown point; only the text layer is closed.
        if (state_ != State::Error) {
            if (state_ == State::Attribute) {
                endAttribute();
            }
            // Without this setting, elements still open are left without end tags.
            if (settings_.WriteEndDocumentOnClose) {
                while (!elements_.empty()) {
                    endElement();
                }
            }
        }
        text_.close();
    } catch (...) {
        // Set even on failure, so a later close() or the destructor returns at once and the error
        // is reported a single time.
        state_ = State::Closed;
        try {
            // The error may have come from ending an attribute or element, before the text layer
            // was closed, so closing it is tried here.
            text_.close();
        } catch (...) {
            // The first error is the one to report.
        }
        // Rethrows the first error: the inner handler has finished, so the outer exception is the
        // current one again.
        throw;
    }
    state_ = State::Closed;
}

XmlWriter::XmlSpace XmlWriter::xmlSpace() const {
    // Elements start with a copy of their parent's value, so the top of the stack gives the
    // setting in force without a search.
    return elements_.empty() ? XmlSpace::None : elements_.back().space;
}

std::u16string XmlWriter::xmlLang() const {
    // A negative index means that neither this element nor one around it has set a language.
    if (elements_.empty() || elements_.back().lang < 0) {
        return {};
    }
    return langs_[static_cast<std::size_t>(elements_.back().lang)];
}

} // namespace wtarvel
