/*
 * Clears the target first because the UTF-8 helpers append; OwnBytes lets a lone surrogate survive
 * the round trip.
 */
#include "export/sheet/CompactText.h"

#include "base/Utf8.h"

namespace wtarvel::compactText {

void encode(std::u16string_view text, std::string& compact) {
    compact.clear();
    utf8::append(text, compact, utf8::LoneSurrogate::OwnBytes);
}

void decode(std::string_view compact, std::u16string& text) {
    text.clear();
    utf8::appendDecoded(compact, text);
}

} // namespace wtarvel::compactText
