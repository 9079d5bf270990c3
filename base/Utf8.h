#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 from UTF-16 and back, for every part of the program that converts
// text itself: one set of bit arithmetic and one notion of well-formed.
namespace wtarvel::utf8 {

inline constexpr char32_t Replacement = 0xFFFD;
// What decode() gives for a byte that starts no well-formed sequence.
inline constexpr char32_t Invalid = 0xFFFFFFFF;

// What a surrogate without its pair becomes.
enum class LoneSurrogate {
    // The three bytes its code point would take: not UTF-8 then, but any
    // UTF-16 text comes back from appendDecoded() exactly as it was.
    OwnBytes,
    // U+FFFD, so that the bytes stay UTF-8.
    Replacement,
};

// Writes `c` (at most U+10FFFF; a surrogate takes three bytes like any
// other code point below U+10000) to `out` as 1 to 4 bytes.
template <class Out> Out encode(char32_t c, Out out) {
    if (c < 0x80) {
        *out++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Writes the character at `units` (one unit or a surrogate pair) to `out`
// and moves `units` past it; units < end.
template <class Out>
Out encodeNext(const char16_t*& units, const char16_t* end, Out out, LoneSurrogate lone) {
    char32_t c = *units++;
    // Below U+0800 first: the test for surrogates is then one that most
    // text never reaches.
    if (c < 0x800) {
        return encode(c, out);
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && units < end && *units >= 0xDC00 && *units <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*units++ - 0xDC00u);
        } else if (lone == LoneSurrogate::Replacement) {
            c = Replacement;
        }
    }
    return encode(c, out);
}

// Appends `text` to `out`.
inline void append(std::u16string_view text, std::string& out, LoneSurrogate lone) {
    // Written through a pointer into room for the most the text can take:
    // three bytes a unit (a pair takes four, for two units).
    const std::size_t start = out.size();
    out.resize(start + 3 * text.size());
    char* bytes = out.data() + start;
    const char16_t* units = text.data();
    const char16_t* const end = units + text.size();
    while (units < end) {
        // Mostly ASCII: one byte without the general case's tests.
        if (*units < 0x80) {
            *bytes++ = static_cast<char>(*units++);
        } else {
            bytes = encodeNext(units, end, bytes, lone);
        }
    }
    out.resize(static_cast<std::size_t>(bytes - out.data()));
}

// Appends `c` (at most U+10FFFF) to `out` as one unit or a surrogate pair.
inline void appendUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Appends the UTF-16 of `bytes` to `out`. Every sequence in `bytes` must be
// complete: well-formed UTF-8, or what append() made with
// LoneSurrogate::OwnBytes. Nothing is checked.
inline void appendDecoded(std::string_view bytes, std::u16string& out) {
    // Written through a pointer into room for the most the bytes can give:
    // a unit a byte.
    const std::size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* units = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            *units++ = static_cast<char16_t>(lead);
        } else if (lead < 0xE0) {
            *units++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[0] & 0x3F));
            p += 1;
        } else if (lead < 0xF0) {
            *units++ =
                static_cast<char16_t>((lead & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            const char32_t c =
                ((lead & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)) -
                0x10000;
            *units++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *units++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            p += 3;
        }
    }
    out.resize(static_cast<std::size_t>(units - out.data()));
}

// The rest of decode(), out of line: the character whose first byte `lead`
// was at p[-1], for all but its commonest forms; moves p past the rest of it,
// or gives `onInvalid` and leaves p.
char32_t decodeLonger(unsigned lead, const unsigned char*& p, const unsigned char* end,
                      char32_t onInvalid);

// The character at p, moving p past it; p < end. A byte that starts no
// well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short) gives
// `onInvalid` (Invalid, or Replacement for callers that read it as U+FFFD),
// and p moves past that byte only.
inline char32_t decode(const unsigned char*& p, const unsigned char* end,
                       char32_t onInvalid = Invalid) {
    const unsigned lead = *p++;
    if (lead < 0x80) {
        return lead;
    }
    // Two bytes: every Romanian letter and most other Latin ones.
    if (lead >= 0xC2 && lead < 0xE0 && p < end && (*p & 0xC0) == 0x80) {
        return char32_t((lead & 0x1F) << 6 | (*p++ & 0x3F));
    }
    return decodeLonger(lead, p, end, onInvalid);
}

// The offset of the first byte that decode() finds Invalid, or npos.
std::size_t findInvalid(std::string_view bytes);

} // namespace wtarvel::utf8
