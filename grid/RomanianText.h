#pragma once

#include "base/Utf8.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wtarvel {

// How the grid compares cell text, working on the UTF-8 the database hands
// over. A byte that is not part of well-formed UTF-8 reads as U+FFFD.
//
// Folding: upper and lower case are equal for every letter (Unicode simple
// case folding), and the cedilla letters ş/Ş/ţ/Ţ read as the comma-below
// ș/ț, since operators type either. Only precomposed letters are folded; a
// letter followed by a combining mark stays two characters.
//
// Order (of folded text, character by character, a shorter text before a
// longer one it starts): first spaces, punctuation and every other
// character that is neither letter nor digit, by code point; then decimal
// digits by value; then letters in the Romanian alphabet
// a ă â b c d e f g h i î j k l m n o p q r s ș t ț u v w x y z. Any other
// letter whose canonical decomposition starts with one of these follows
// that letter (a < à < á < ă < â, e < é < f), the others come after z; both
// by code point. Texts compare equal exactly when their folded forms are
// equal, so there is no further tie-break by case.
class RomanianText {
  public:
    // Sixteen bytes of a text's sort key (below) as two big-endian numbers,
    // zero after the key's end: prefixes taken at the same place of two keys
    // compare as the keys do there.
    struct SortPrefix {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        auto operator<=>(const SortPrefix&) const = default;
        SortPrefix operator~() const { return {~high, ~low}; }
        // Whether the key ends within the prefix: texts whose keys were equal
        // up to equal prefixes of this kind are equal.
        bool endsKey() const { return (low & 0xFF) == 0; }
    };
    // Where the making of a sort key stands: at a text's byte offset, with
    // `made` bytes of that character's key made already.
    struct SortKeyPosition {
        std::size_t offset = 0;
        int made = 0;
    };

    // One character, folded.
    static char32_t fold(char32_t c);
    // Negative, zero or positive as a sorts before, with or after b.
    static int compare(std::string_view a, std::string_view b);
    static bool equal(std::string_view a, std::string_view b) { return compare(a, b) == 0; }
    // A text's sort key: bytes that order as the texts do (compared as
    // unsigned bytes, a key before a longer one it starts), equal exactly for
    // equal texts, none of them 0. ASCII characters and the Romanian letters
    // take one byte; any other character five: the byte of the gap between
    // those it falls in, then its place in the order.
    //
    // Writes up to maxBytes bytes of the key from position on to out and
    // moves position past them; fewer only at the key's end. Returns how
    // many.
    static std::size_t sortKey(std::string_view text, SortKeyPosition& position, std::uint8_t* out,
                               std::size_t maxBytes);
    // The first sixteen bytes of the key, or the next sixteen from position.
    static SortPrefix sortPrefix(std::string_view text);
    static SortPrefix sortPrefix(std::string_view text, SortKeyPosition& position);
    // The same for texts that are equal.
    static std::uint64_t foldedHash(std::string_view text);
    // Appends the folded text as UTF-8.
    static void appendFolded(std::string& out, std::string_view text);
    // Writes the folded characters of text to out, which must have room for
    // text.size() characters (a character takes at least one byte); returns
    // how many were written.
    static std::size_t foldInto(std::string_view text, char32_t* out);

    // The next character of text at p, moving p past it; p < end. A byte
    // that starts no UTF-8 character is U+FFFD.
    static char32_t decodeNext(const unsigned char*& p, const unsigned char* end) {
        return utf8::decode(p, end, utf8::Replacement);
    }
};

} // namespace wtarvel
