#pragma once

#include <string>
#include <string_view>

namespace wtarvel::compactText {

// Text kept in 8-bit units: UTF-8, except that a surrogate without its pair
// takes the three bytes its code point would take, so that any UTF-16 text
// comes back exactly as it was. A sheet's strings are mostly letters of the
// Latin alphabets, which take half the room they take in UTF-16.

// Replaces `compact` with the compact form of `text`.
void encode(std::u16string_view text, std::string& compact);
// Replaces `text` with the text of `compact`, which encode() made.
void decode(std::string_view compact, std::u16string& text);

} // namespace wtarvel::compactText
