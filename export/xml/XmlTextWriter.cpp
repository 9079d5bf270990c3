/*
 * Writes XML markup and escaped text as UTF-16 into a buffer and passes it to the stream as UTF-8.
 * Units that cannot be copied as they are go through escapeUnit(), which picks an entity, a line
 * break, a surrogate pair or an error. flushBuffer() is the one way out to the stream; once a
 * write has failed or close() has run, discarding_ makes it drop what is still buffered. The
 * caller has to call flush() or close() at the end, since destruction writes nothing.
 */
#include "export/xml/XmlTextWriter.h"

#include "base/Utf8.h"
#include "export/xml/XmlCharType.h"
#include "export/xml/XmlWriterError.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wtarvel {

namespace {

// "0x" and four upper-case hex digits, as the surrogate messages show units.
std::string unitText(char16_t unit) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits[(unit >> shift) & 0xF];
    }
    return text;
}

// Four lower-case hex digits into `out`.
void lowerHex4(char16_t unit, char16_t* out) {
    static const char16_t digits[] = u"0123456789abcdef";
    out[0] = digits[(unit >> 12) & 0xF];
    out[1] = digits[(unit >> 8) & 0xF];
    out[2] = digits[(unit >> 4) & 0xF];
    out[3] = digits[unit & 0xF];
}

// Thrown for a low surrogate where a character should begin; the message names the high surrogate
// that was expected in its place.
[[noreturn]] void throwLowSurrogateFirst(char16_t unit) {
    throw XmlWriterError("Invalid high surrogate character (" + unitText(unit) +
                         "). A high surrogate character must have a value from range (0xD800 - "
                         "0xDBFF).");
}

[[noreturn]] void throwMissingLowSurrogate() {
    throw XmlWriterError("The surrogate pair is invalid. Missing a low surrogate character.");
}

[[noreturn]] void throwInvalidPair(char16_t high, char16_t next) {
    throw XmlWriterError("The surrogate pair (" + unitText(high) + ", " + unitText(next) +
                         ") is invalid. A high surrogate character (0xD800 - 0xDBFF) must always "
                         "be paired with a low surrogate character (0xDC00 - 0xDFFF).");
}

constexpr char16_t Amp[] = u"&amp;";
constexpr char16_t Lt[] = u"&lt;";
constexpr char16_t Gt[] = u"&gt;";
constexpr char16_t Quot[] = u"&quot;";
constexpr char16_t Tab[] = u"&#x9;";
constexpr char16_t Lf[] = u"&#xA;";
constexpr char16_t Cr[] = u"&#xD;";

// Leaves out the terminating zero of the literal: "&lt;" is an array of 5 units and gives 4.
template <std::size_t N> constexpr std::size_t len(const char16_t (&)[N]) {
    return N - 1;
}

} // namespace

// One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two units,
// so three bytes per unit hold a full buffer in the worst case.
XmlTextWriter::XmlTextWriter(Stream& stream, const XmlWriterSettings& settings)
    : stream_(stream), newLineHandling_(settings.NewLineHandling),
      newLineChars_(settings.NewLineChars), checkCharacters_(settings.CheckCharacters),
      encodeInvalidAsUcs2_(settings.EncodeInvalidXmlCharAsUCS2), classes_(XmlCharType::table()),
      buffer_(new char16_t[BufferUnits + SpareUnits]),
      bytes_(new std::uint8_t[(BufferUnits + SpareUnits) * 3]) {
    // The class has its own copy of this flag to test against classes_; the build stops if the two
    // values drift apart.
    static_assert(AttributeSafeFlag == XmlCharType::AttributeSafe);
}

XmlTextWriter::~XmlTextWriter() = default;

// The encoding is fixed because encodeUtf8() is the only conversion used. Any other standalone
// value leaves the attribute out.
void XmlTextWriter::writeXmlDeclaration(XmlStandalone standalone) {
    putLong(u"<?xml version=\"1.0\" encoding=\"utf-8\"");
    if (standalone == XmlStandalone::Yes) {
        putLong(u" standalone=\"yes\"");
    } else if (standalone == XmlStandalone::No) {
        putLong(u" standalone=\"no\"");
    }
    put(u"?>", 2);
}

// Leaves the value open: the caller writes it and then the closing quote.
void XmlTextWriter::writeStartAttribute(std::u16string_view prefix, std::u16string_view localName) {
    put(u' ');
    putName(prefix, localName);
    put(u"=\"", 2);
}

// Writes the complete declaration, closing quote included. The namespace is written as an
// attribute value, while the prefix is copied as it stands and must already be a valid name.
void XmlTextWriter::writeNamespaceDeclaration(std::u16string_view prefix, std::u16string_view ns) {
    if (prefix.empty()) {
        put(u" xmlns=\"", 8);
    } else {
        put(u" xmlns:", 7);
        putLong(prefix);
        put(u"=\"", 2);
    }
    writeAttributeValue(ns);
    put(u'"');
}

// Handles the character at `at`, which must lie before `end`, and returns where to go on. That is
// one unit further, or two for a surrogate pair and for a CR LF replaced as one break.
template <bool InAttribute>
const char16_t* XmlTextWriter::escapeUnit(const char16_t* at, const char16_t* end) {
    const char16_t unit = *at;
    switch (unit) {
    case u'&':
        put(Amp, len(Amp));
        break;
    case u'<':
        put(Lt, len(Lt));
        break;
    case u'>':
        put(Gt, len(Gt));
        break;
    case u'"':
        if (InAttribute) {
            put(Quot, len(Quot));
        } else {
            put(unit);
        }
        break;
    // Needs no entity even in attributes, because their values are delimited by double quotes.
    case u'\'':
        put(unit);
        break;
    // A parser would turn a raw tab in an attribute into a space, so the reference preserves it;
    // in element text a tab survives as it is.
    case u'\t':
        if (InAttribute && newLineHandling_ != XmlNewLineHandling::None) {
            put(Tab, len(Tab));
        } else {
            put(unit);
        }
        break;
    case u'\n':
        if (InAttribute) {
            if (newLineHandling_ != XmlNewLineHandling::None) {
                put(Lf, len(Lf));
            } else {
                put(unit);
            }
        } else if (newLineHandling_ == XmlNewLineHandling::Replace) {
            putLong(newLineChars_);
        } else {
            put(unit);
        }
        break;
    case u'\r':
        if (InAttribute) {
            if (newLineHandling_ != XmlNewLineHandling::None) {
                put(Cr, len(Cr));
            } else {
                put(unit);
            }
        } else if (newLineHandling_ == XmlNewLineHandling::Replace) {
            // A CR LF pair is one line break.
            if (at + 1 < end && at[1] == u'\n') {
                ++at;
            }
            putLong(newLineChars_);
        } else if (newLineHandling_ == XmlNewLineHandling::Entitize) {
            put(Cr, len(Cr));
        } else {
            put(unit);
        }
        break;
    default:
        // Both halves must be in the same call: a high surrogate as the last unit throws, so
        // callers must not split text inside a pair. U+1F600 arrives as 0xD83D 0xDE00 and is
        // copied as two units.
        if (XmlCharType::isHighSurrogate(unit)) {
            if (at + 1 == end) {
                throwMissingLowSurrogate();
            }
            if (!XmlCharType::isLowSurrogate(at[1])) {
                throwInvalidPair(unit, at[1]);
            }
            put(at, 2);
            return at + 2;
        }
        if (XmlCharType::isLowSurrogate(unit)) {
            throwLowSurrogateFirst(unit);
        }
        if (XmlCharType::isInvalidXmlChar(unit)) {
            writeInvalidChar(unit);
        } else {
            put(unit);
        }
        break;
    }
    return at + 1;
}

// The template body is visible only in this source file, so both variants are instantiated here
// for callers elsewhere to link against.
template const char16_t* XmlTextWriter::escapeUnit<false>(const char16_t*, const char16_t*);
template const char16_t* XmlTextWriter::escapeUnit<true>(const char16_t*, const char16_t*);

// Depending on the settings, U+0001 throws, becomes the seven units "_x0001_", or becomes the
// eight units "&#x0001;". The check takes precedence over both escapes.
void XmlTextWriter::writeInvalidChar(char16_t unit) {
    if (checkCharacters_) {
        std::string hex = unitText(unit);
        throw XmlWriterError("The character " + hex + " is not allowed in XML.");
    }
    char16_t escape[8];
    if (encodeInvalidAsUcs2_) {
        escape[0] = u'_';
        escape[1] = u'x';
        lowerHex4(unit, escape + 2);
        escape[6] = u'_';
        put(escape, 7);
    } else {
        escape[0] = u'&';
        escape[1] = u'#';
        escape[2] = u'x';
        lowerHex4(unit, escape + 3);
        escape[7] = u';';
        put(escape, 8);
    }
}

// Copies text of any length in pieces that end at BufferUnits, flushing each time that mark is
// reached. With 10 units of room, 25 units begin with a piece of 10, and the other 15 follow after
// the flush.
void XmlTextWriter::putLong(std::u16string_view units) {
    while (!units.empty()) {
        const std::size_t room = BufferUnits - position_;
        const std::size_t count = units.size() < room ? units.size() : room;
        std::memcpy(buffer_.get() + position_, units.data(), count * sizeof(char16_t));
        position_ += count;
        units.remove_prefix(count);
        if (position_ >= BufferUnits) {
            flushBuffer();
        }
    }
}

// Hands the buffered units to the stream but does not flush the stream itself.
void XmlTextWriter::flush() {
    flushBuffer();
}

// Sets discarding_ whether or not the last write succeeds, so later output is dropped without an
// error. The stream is not closed here.
void XmlTextWriter::close() {
    try {
        flushBuffer();
    } catch (...) {
        discarding_ = true;
        throw;
    }
    discarding_ = true;
}

void XmlTextWriter::flushBuffer() {
    const std::size_t units = position_;
    // Reset before the write, so the buffer is empty again even when the stream throws or the
    // units are discarded.
    position_ = 0;
    if (discarding_ || units == 0) {
        return;
    }
    const std::size_t count = encodeUtf8(buffer_.get(), units, bytes_.get());
    try {
        stream_.write(bytes_.get(), count);
    } catch (...) {
        // A stream that failed once gets nothing more.
        discarding_ = true;
        throw;
    }
}

// `out` must have room for three bytes per unit. Returns the number of bytes written.
std::size_t XmlTextWriter::encodeUtf8(const char16_t* units, std::size_t count, std::uint8_t* out) {
    const char16_t* end = units + count;
    std::uint8_t* const start = out;
    while (units < end) {
        // Markup and most text is ASCII: eight, then four units per step
        // while it lasts.
#if defined(__SSE2__)
        const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (end - units >= 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
            // A unit above 0x7F has a bit within the mask 0xFF80. OR-ing both halves tests 16
            // units at once, and 0xFFFF means that every lane was zero; otherwise the smaller
            // steps below take over.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAscii),
                                                  _mm_setzero_si128())) != 0xFFFF) {
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
            out += 16;
            units += 16;
        }
        while (end - units >= 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii),
                                                  _mm_setzero_si128())) != 0xFFFF) {
                break;
            }
            // Packing yields the eight bytes twice; only the lower half is stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
            out += 8;
            units += 8;
        }
#endif
        while (end - units >= 4) {
            std::uint64_t four;
            // memcpy reads the four units without requiring 8-byte alignment.
            std::memcpy(&four, units, sizeof four);
            if ((four & 0xFF80FF80FF80FF80ull) != 0) {
                break;
            }
            out[0] = static_cast<std::uint8_t>(units[0]);
            out[1] = static_cast<std::uint8_t>(units[1]);
            out[2] = static_cast<std::uint8_t>(units[2]);
            out[3] = static_cast<std::uint8_t>(units[3]);
            out += 4;
            units += 4;
        }
        // The wide steps may have used up the input, and the next line would then read past its
        // end.
        if (units == end) {
            break;
        }
        // Copies one ASCII unit that the wide steps left, because a non-ASCII unit follows closely
        // or fewer than four remain, and then tries the wide steps again.
        if (*units < 0x80) {
            *out++ = static_cast<std::uint8_t>(*units++);
            continue;
        }
        // The escaping never lets a lone surrogate through; should one arrive
        // anyway, the output stays valid UTF-8.
        out = utf8::encodeNext(units, end, out, utf8::LoneSurrogate::Replacement);
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace wtarvel
