/*
 * Writes XML front to back while tracking state, namespace bindings and attribute names, and
 * refuses calls that would break the document. A call that adds markup goes through advance(),
 * which consults a state table and completes an attribute or start tag left open, then resolves
 * prefixes against the binding stack, and last hands the markup to text_, which buffers it.
 * Elements and bindings are stacks: an element remembers where its bindings begin, and
 * declarations it owes are written after its attributes. An exception while writing puts the
 * writer in the error state, after which further writing is refused.
 */
#include "export/xml/XmlWriter.h"

#include "base/Utf8.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlWriterError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wtarvel {

namespace {

constexpr std::u16string_view XmlNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view XmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

// Indices into namespaces_.
constexpr int NoNamespace = 0;
// These ids must match the order in which the constructor fills namespaces_.
constexpr int XmlNamespaceId = 1;
constexpr int XmlnsNamespaceId = 2;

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

// UTF-8 for messages; unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    utf8::append(text, out, utf8::LoneSurrogate::Replacement);
    return out;
}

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

// The text layer copies names without escaping them, so this check is what keeps markup characters
// out of tags. The message gives the first offending unit and its index.
void checkName(std::u16string_view name) {
    const std::size_t index = XmlCharType::invalidNameIndex(name);
    if (index != std::u16string_view::npos) {
        throw XmlWriterError("The name '" + toUtf8(name) + "' is invalid: " + hexUnit(name[index]) +
                             " at index " + std::to_string(index) + " is not a name character.");
    }
}

[[noreturn]] void throwReservedPrefix(std::u16string_view prefix) {
    if (prefix == u"xml") {
        throw XmlWriterError("The prefix 'xml' is reserved for the namespace '" +
                             toUtf8(XmlNamespace) + "'.");
    }
    throw XmlWriterError("The prefix '" + toUtf8(prefix) + "' is reserved.");
}

[[noreturn]] void throwReservedNamespace(std::u16string_view ns) {
    throw XmlWriterError("The reserved namespace '" + toUtf8(ns) +
                         "' cannot be bound to another prefix.");
}

// A namespace name as readers take it from an attribute value written as it
// is: each tab, line feed or carriage return becomes a space.
std::u16string asReadersSee(std::u16string_view uri) {
    // Two names that differ only in this way count as equal after the replacement: "a", tab, "b"
    // becomes "a b". addAttribute() compares namespaces in this form.
    std::u16string seen(uri);
    std::replace_if(
        seen.begin(), seen.end(), [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; },
        u' ');
    return seen;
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

// text_ and fragment_ are set up from settings_, not from the parameter, which has been moved from
// by then. Members are initialised in the order of their declaration, so settings_ has to be
// declared before both.
XmlWriter::XmlWriter(Stream& output, XmlWriterSettings settings)
    : settings_(std::move(settings)), text_(output, settings_), classes_(XmlCharType::table()),
      fragment_(settings_.ConformanceLevel == XmlConformanceLevel::Fragment) {
    // Room for the usual depth and width of a part; the stacks grow beyond.
    bindings_.reserve(64);
    elements_.reserve(64);
    attributes_.reserve(AttributeHashThreshold);
    // Index 0 holds the empty name, which stands for no namespace; the other two take the ids of
    // the reserved namespaces.
    namespaces_.emplace_back();
    namespaces_.emplace_back(XmlNamespace);
    namespaces_.emplace_back(XmlnsNamespace);
    // These three bindings lie below every element's mark. The empty prefix starts out bound to no
    // namespace, so a plain root element finds its binding here and owes no declaration.
    pushBinding(u"xmlns", XmlnsNamespaceId, NamespaceKind::Special);
    pushBinding(u"xml", XmlNamespaceId, NamespaceKind::Special);
    pushBinding(u"", NoNamespace, NamespaceKind::Implied);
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

void XmlWriter::throwDuplicateAttribute(std::u16string_view prefix, std::u16string_view localName) {
    std::string name = toUtf8(prefix);
    if (!name.empty()) {
        name += ':';
    }
    name += toUtf8(localName);
    throw XmlWriterError("Duplicate attribute '" + name + "'.");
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
    // Declarations still owed go after the attributes, the most recent first.
    ElementScope& scope = elements_.back();
    // Only bindings from the element's mark upwards belong to this start tag. Each one written is
    // marked Written, so another pass would not declare it twice.
    for (std::size_t i = bindings_.size(); i-- > scope.bindingMark;) {
        Binding& binding = bindings_[i];
        if (binding.kind == NamespaceKind::NeedToWrite) {
            text_.writeNamespaceDeclaration(prefixOf(binding), namespaces_[binding.ns]);
            binding.kind = NamespaceKind::Written;
        }
    }
    scope.pendingDeclarations = false;
}

// --- namespaces --------------------------------------------------------------

int XmlWriter::internNamespace(std::u16string_view ns) {
    // Gives each distinct name one number, so that bindings can be compared as integers. Names are
    // matched unit for unit; names that only readers take as equal keep separate ids.
    if (ns.empty()) {
        return NoNamespace;
    }
    // Neighbouring elements and attributes tend to share a namespace, so the last hit is tried
    // before the list is searched.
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
int XmlWriter::lookupNamespace(std::u16string_view prefix) const {
    // Returns an index rather than the namespace, because callers compare it with bindingMark to
    // learn whether the current start tag or an ancestor made the binding. -1 means unbound. The
    // length is compared first, as that settles most mismatches cheaply.
    for (std::size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].prefixLength == prefix.size() && prefixOf(bindings_[i]) == prefix) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Finds the innermost prefix that still means this namespace. The result may be the empty prefix,
// that is the default namespace, which elements can use but attributes cannot.
int XmlWriter::lookupPrefix(int ns) const {
    for (std::size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].ns != ns) {
            continue;
        }
        // A binding is of no use if a later one reuses its prefix. With p bound to A outside and
        // to B inside, a search for A must pass over p, or the name would end up in B.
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

void XmlWriter::pushImplicit(std::u16string_view prefix, int ns) {
    // There are three outcomes: the tag has this binding already, an ancestor has it, or it has to
    // be declared. elements_ must not be empty, as the mark of the current element decides between
    // the first two.
    const int found = lookupNamespace(prefix);
    if (found >= 0 && bindings_[found].ns == ns) {
        if (static_cast<std::size_t>(found) >= elements_.back().bindingMark) {
            return; // already bound so in this start tag
        }
        // No declaration is needed, but the use is recorded in this tag's range. pushExplicit()
        // can then see that the tag relies on the prefix and refuse to bind it to something else.
        pushBinding(prefix, ns, NamespaceKind::Implied);
        return;
    }
    // The prefix is unbound or means another namespace further out; the declaration is only noted
    // here and follows after the attributes.
    pushBinding(prefix, ns, NamespaceKind::NeedToWrite);
}

// Records an xmlns attribute; returns whether its declaration is written.
bool XmlWriter::pushExplicit(std::u16string_view prefix, std::u16string_view nsName) {
    const int ns = internNamespace(nsName);
    const bool omitDuplicates = settings_.NamespaceHandling == XmlNamespaceHandling::OmitDuplicates;
    const int found = lookupNamespace(prefix);
    if (found >= 0) {
        Binding& binding = bindings_[found];
        if (static_cast<std::size_t>(found) >= elements_.back().bindingMark) {
            // Bound by this start tag already: by the element itself or by an
            // attribute. The default namespace the element recorded stays.
            if (!prefix.empty() && binding.ns != ns) {
                throw XmlWriterError("The prefix '" + toUtf8(prefix) + "' cannot be bound to '" +
                                     toUtf8(nsName) + "' in the start tag that binds it to '" +
                                     toUtf8(namespaces_[binding.ns]) + "'.");
            }
            // Written means that an xmlns attribute for this prefix was already given in this tag,
            // so this is a second one. It is reported as xmlns or xmlns:prefix.
            if (binding.kind == NamespaceKind::Written) {
                throwDuplicateAttribute(prefix.empty() ? u"" : u"xmlns",
                                        prefix.empty() ? u"xmlns" : prefix);
            }
            // A declaration still owed is written here and marked Written, so
            // writePendingDeclarations() passes over it. One that merely repeats an ancestor's
            // binding is left out if duplicates are to be omitted.
            const bool write =
                !(omitDuplicates && binding.kind == NamespaceKind::Implied && binding.ns == ns);
            binding.kind = NamespaceKind::Written;
            return write;
        }
        if (omitDuplicates && binding.ns == ns) {
            // The binding is pushed even though nothing is written, so that the same declaration
            // given again in this tag is still caught as a duplicate.
            pushBinding(prefix, ns, NamespaceKind::Written);
            if (prefix.empty()) {
                elements_.back().defaultNs = ns;
            }
            return false;
        }
    }
    pushBinding(prefix, ns, NamespaceKind::Written);
    if (prefix.empty()) {
        elements_.back().defaultNs = ns;
    }
    return true;
}

// "p" and the binding-stack depth minus 2, with a further number appended
// while that prefix is taken.
const std::u16string& XmlWriter::generatePrefix() {
    // In a root element the stack holds the three initial bindings and the element's own, so 4 - 2
    // gives p2. If p2 is taken, p20, p21 and so on are tried. The result lives in generated_ and
    // is overwritten by the next call, so callers copy it.
    char digits[24];
    char16_t wide[24];
    auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(bindings_.size()) - 2);
    generated_ = u"p";
    generated_ += widenAscii({digits, static_cast<std::size_t>(result.ptr - digits)}, wide);
    if (lookupNamespace(generated_) < 0) {
        return generated_;
    }
    const std::u16string base = generated_;
    // Ends because the stack holds a finite number of bindings and each round tries a new name.
    for (long long i = 0;; ++i) {
        result = std::to_chars(digits, digits + sizeof digits, i);
        generated_ = base;
        generated_ += widenAscii({digits, static_cast<std::size_t>(result.ptr - digits)}, wide);
        if (lookupNamespace(generated_) < 0) {
            return generated_;
        }
    }
}

void XmlWriter::UnitStack::grow(std::u16string_view units) {
    // Doubles from at least 256 until the new units fit: with a capacity of 256, 250 units stored
    // and 300 to add, 512 is still short of 550 and the result is 1024.
    std::size_t capacity = capacity_ < 256 ? 256 : capacity_ * 2;
    while (capacity < size_ + units.size()) {
        capacity *= 2;
    }
    auto grown = std::make_unique<char16_t[]>(capacity);
    std::copy(data_.get(), data_.get() + size_, grown.get());
    // The new units are copied before the old block is released, so they may themselves be a view
    // into it.
    std::copy(units.begin(), units.end(), grown.get() + size_);
    data_ = std::move(grown);
    capacity_ = capacity;
    size_ += units.size();
}

// --- attributes of the current start tag ------------------------------------

// Two attributes clash when they share the local name and either the prefix
// or the namespace. Up to 13 attributes a scan is cheapest; from the 14th on
// both keys go into hash sets.
void XmlWriter::addAttribute(std::u16string_view prefix, std::u16string_view localName, int ns) {
    const auto prefixKey = [](std::u16string_view p, std::u16string_view local) {
        std::u16string key(p);
        key += u':';
        key += local;
        return key;
    };
    // Two namespaces that readers see as one make the same attribute name.
    // (U+FFFF never occurs in a name.)
    const auto namespaceKey = [this](std::u16string_view local, int n) {
        // The digit after the separator keeps an attribute without a namespace apart from one that
        // has a namespace, whatever that namespace is called.
        std::u16string key(local);
        key += n == NoNamespace ? u"\uFFFF0" : u"\uFFFF1";
        if (n != NoNamespace)
            key += asReadersSee(namespaces_[static_cast<std::size_t>(n)]);
        return key;
    };
    // No namespace equals only itself. Equal ids settle the common case without building the two
    // strings.
    const auto sameForReaders = [this](int a, int b) {
        return a == b || (a != NoNamespace && b != NoNamespace &&
                          asReadersSee(namespaces_[static_cast<std::size_t>(a)]) ==
                              asReadersSee(namespaces_[static_cast<std::size_t>(b)]));
    };

    if (attributes_.size() < AttributeHashThreshold) {
        for (const AttributeName& other : attributes_) {
            if (other.localLength == localName.size() && attributeLocalName(other) == localName &&
                (sameForReaders(other.ns, ns) || attributePrefix(other) == prefix)) {
                throwDuplicateAttribute(prefix, localName);
            }
        }
    } else {
        // The first attribute past the limit brings the earlier ones into the sets. Their insert
        // results can be ignored, as the scan has already shown that they do not clash.
        if (!attributesHashed_) {
            for (const AttributeName& other : attributes_) {
                attributesByPrefix_.insert(
                    prefixKey(attributePrefix(other), attributeLocalName(other)));
                attributesByNamespace_.insert(namespaceKey(attributeLocalName(other), other.ns));
            }
            attributesHashed_ = true;
        }
        // A failed insert means the key is taken. The sets may be left unequal when this throws,
        // which does no harm because the caller then puts the writer in the error state.
        if (!attributesByPrefix_.insert(prefixKey(prefix, localName)).second ||
            !attributesByNamespace_.insert(namespaceKey(localName, ns)).second) {
            throwDuplicateAttribute(prefix, localName);
        }
    }
    // Names are kept as offsets, not pointers, because attributeNames_ may move to a larger block
    // when it grows. Prefix and local name lie side by side without a colon.
    AttributeName name;
    name.start = static_cast<std::uint32_t>(attributeNames_.size());
    name.prefixLength = static_cast<std::uint32_t>(prefix.size());
    name.localLength = static_cast<std::uint32_t>(localName.size());
    name.ns = ns;
    if (!prefix.empty()) {
        attributeNames_.append(prefix);
    }
    attributeNames_.append(localName);
    attributes_.push_back(name);
}

// The flag has to be reset along with the sets; otherwise the next tag to pass the limit would not
// enter its first attributes.
void XmlWriter::clearAttributeHash() {
    attributesByPrefix_.clear();
    attributesByNamespace_.clear();
    attributesHashed_ = false;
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
        // Must come before the namespace lookups: it may end an open xmlns attribute of the
        // parent, and that adds a binding the new element has to see.
        advance(Token::StartElement);

        std::u16string_view usedPrefix;
        int nsId = NoNamespace;
        if (!prefix) {
            if (ns) {
                nsId = internNamespace(*ns);
                // Its one binding, "xmlns", names no element.
                if (nsId == XmlnsNamespaceId) {
                    throwReservedNamespace(namespaces_[nsId]);
                }
                // If no usable prefix is bound to the namespace, the element stays without one and
                // openElement() notes a default declaration for it.
                const int found = lookupPrefix(nsId);
                if (found >= 0) {
                    // Copied, so that the view stays good while openElement() pushes further
                    // bindings.
                    prefixScratch_ = prefixOf(bindings_[found]);
                    usedPrefix = prefixScratch_;
                }
            } else {
                nsId = defaultNamespace();
            }
        } else if (!prefix->empty()) {
            checkName(*prefix);
            if (ns) {
                nsId = internNamespace(*ns);
            } else {
                // A prefix without a namespace has to be in scope already; an unbound one ends in
                // the error below.
                const int found = lookupNamespace(*prefix);
                nsId = found >= 0 ? bindings_[found].ns : NoNamespace;
            }
            if (nsId == NoNamespace) {
                throw XmlWriterError("Cannot use a prefix with an empty namespace.");
            }
            if (*prefix == u"xmlns") {
                throwReservedPrefix(*prefix);
            }
            // The rule runs both ways: xml goes only with its own namespace, and no other prefix
            // may take either reserved one.
            if (*prefix == u"xml" ? nsId != XmlNamespaceId
                                  : (nsId == XmlNamespaceId || nsId == XmlnsNamespaceId)) {
                if (*prefix == u"xml") {
                    throwReservedPrefix(*prefix);
                }
                throwReservedNamespace(namespaces_[nsId]);
            }
            usedPrefix = *prefix;
        } else {
            nsId = ns ? internNamespace(*ns) : defaultNamespace();
            if (nsId == XmlNamespaceId || nsId == XmlnsNamespaceId) {
                throwReservedNamespace(namespaces_[nsId]);
            }
        }

        // The last argument spares a lookup for the common plain element, whose namespace is the
        // default one already in force.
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
    // Taken before the element's own binding is pushed, so that binding counts as made by this
    // start tag.
    scope.bindingMark = static_cast<std::uint32_t>(bindings_.size());
    // Inherited by copy, so an xml:space or xml:lang on this element changes its own scope and
    // leaves the parent's as it was.
    if (!elements_.empty()) {
        scope.space = elements_.back().space;
        scope.lang = elements_.back().lang;
    }
    // An element without a prefix makes its namespace the default for its content; a prefixed one
    // leaves the default as it is.
    scope.defaultNs = prefix.empty() ? ns : defaultNamespace();
    if (!prefix.empty()) {
        elementNames_.append(prefix);
    }
    elementNames_.append(localName);
    elements_.push_back(scope);

    resetAttributes();

    // Every element binds its own prefix.
    if (inDefaultNamespace) {
        pushBinding(prefix, ns, NamespaceKind::Implied);
    } else {
        pushImplicit(prefix, ns);
    }
    // Only the opening of the tag is written. The declarations noted above wait, since attributes
    // may still add to them or write them explicitly.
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
    // Settles the final prefix and namespace before anything is written. Attributes that declare a
    // namespace or set xml:space or xml:lang return early with special_ set; their text is held
    // back until endAttribute() knows the whole value.
    checkUsable();
    try {
        std::u16string_view usedPrefix = prefix;
        // The prefix xmlns with an empty local name is accepted as another way to ask for the
        // default declaration.
        if (localName.empty()) {
            if (prefix != u"xmlns") {
                throw XmlWriterError("The empty string is not a valid local name.");
            }
            localName = u"xmlns";
            usedPrefix = u"";
        }
        checkName(localName);
        // May end the previous attribute, which still needs special_ and specialValue_, so both
        // are reset only afterwards. It also brings the bindings up to date for the lookups below.
        advance(Token::StartAttribute);
        special_ = SpecialAttribute::None;
        specialValue_.clear();

        int nsId = NoNamespace;
        if (ns) {
            nsId = internNamespace(*ns);
        } else if (!usedPrefix.empty()) {
            const int found = lookupNamespace(usedPrefix);
            nsId = found >= 0 ? bindings_[found].ns : NoNamespace;
        }
        // A namespace without a prefix borrows one already bound to it. If the search yields the
        // empty prefix, the attribute counts as having none and gets a generated one below.
        if (usedPrefix.empty() && nsId != NoNamespace &&
            !(localName == u"xmlns" && nsId == XmlnsNamespaceId)) {
            const int found = lookupPrefix(nsId);
            if (found >= 0) {
                prefixScratch_ = prefixOf(bindings_[found]);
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
                prefixScratch_ = generatePrefix();
                usedPrefix = prefixScratch_;
            }
        } else {
            // Here the local name is the prefix being declared. It is registered as an attribute
            // at once, so giving xmlns:p twice in one tag is caught before the second value
            // arrives.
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
                // These two are held back because their values also go into the element's scope;
                // other xml names continue as ordinary attributes.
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
                throwReservedNamespace(namespaces_[nsId]);
            } else {
                // Only a binding made in this start tag stands in the way. If the element is p:r
                // with p bound to A, an attribute p:a in B gets a generated prefix; if p was bound
                // further out, this tag can simply redeclare it.
                const int found = lookupNamespace(usedPrefix);
                if (found >= 0 && static_cast<std::size_t>(found) >= elements_.back().bindingMark &&
                    bindings_[found].ns != nsId) {
                    // The prefix means something else in this start tag.
                    prefixScratch_ = generatePrefix();
                    usedPrefix = prefixScratch_;
                }
            }
        }

        if (!usedPrefix.empty()) {
            pushImplicit(usedPrefix, nsId);
        }
        // Comes before the output, so that a duplicate is reported without its name reaching the
        // buffer.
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
    // State and special_ are reset before the work that may throw, so the attribute no longer
    // counts as open whatever happens below.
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
        // An empty value is allowed here and binds the empty prefix to no namespace, which takes a
        // surrounding default namespace out of force.
        if (pushExplicit(u"", specialValue_)) {
            text_.writeNamespaceDeclaration(u"", specialValue_);
        }
        break;
    case SpecialAttribute::PrefixedXmlns:
        // Unlike the default namespace, a prefix cannot be unbound with an empty value.
        if (specialValue_.empty()) {
            throw XmlWriterError("Cannot use a prefix with an empty namespace.");
        }
        if (declaredPrefix_ == u"xmlns") {
            throwReservedPrefix(declaredPrefix_);
        }
        // Declaring xml is redundant but permitted with its own namespace, while xmlns may not be
        // declared at all.
        if (declaredPrefix_ == u"xml") {
            if (specialValue_ != XmlNamespace) {
                throwReservedPrefix(declaredPrefix_);
            }
        } else if (specialValue_ == XmlNamespace || specialValue_ == XmlnsNamespace) {
            throwReservedNamespace(specialValue_);
        }
        if (pushExplicit(declaredPrefix_, specialValue_)) {
            text_.writeNamespaceDeclaration(declaredPrefix_, specialValue_);
        }
        break;
    case SpecialAttribute::XmlSpace: {
        // The trimmed form is both checked and written, so " preserve " comes out as preserve. An
        // invalid value throws before any of the attribute is written.
        const std::u16string_view value = trimWhiteSpace(specialValue_);
        if (value == u"default") {
            elements_.back().space = XmlSpace::Default;
        } else if (value == u"preserve") {
            elements_.back().space = XmlSpace::Preserve;
        } else {
            throw XmlWriterError("The value '" + toUtf8(specialValue_) +
                                 "' is not valid for xml:space; use default or preserve.");
        }
        text_.writeStartAttribute(u"xml", u"space");
        text_.writeAttributeValue(value);
        text_.writeEndAttribute();
        break;
    }
    case SpecialAttribute::XmlLang: {
        ElementScope& scope = elements_.back();
        // The scope keeps an index into langs_, which child elements copy, so the string itself is
        // stored once. The value is not checked.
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
