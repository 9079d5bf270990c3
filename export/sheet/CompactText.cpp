#include "export/sheet/CompactText.h"

#include <cstdint>

namespace wtarvel::compactText {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void encode(std::u16string_view text, std::string& compact) {
    compact.clear();
    compact.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            compact += static_cast<char>(unit);
        } else if (unit < 0x800) {
            compact += static_cast<char>(0xC0 | unit >> 6);
            compact += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            const std::uint32_t code = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
            compact += static_cast<char>(0xF0 | code >> 18);
            compact += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            compact += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            compact += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            compact += static_cast<char>(0xE0 | unit >> 12);
            compact += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            compact += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
}

void decode(std::string_view compact, std::u16string& text) {
    text.clear();
    text.reserve(compact.size());
    for (std::size_t i = 0; i < compact.size();) {
        const auto lead = static_cast<std::uint8_t>(compact[i]);
        auto next = [&](int shift) {
            return static_cast<std::uint32_t>(static_cast<std::uint8_t>(compact[++i]) & 0x3F)
                   << shift;
        };
        if (lead < 0x80) {
            text += static_cast<char16_t>(lead);
        } else if (lead < 0xE0) {
            const std::uint32_t code = (lead & 0x1Fu) << 6 | next(0);
            text += static_cast<char16_t>(code);
        } else if (lead < 0xF0) {
            std::uint32_t code = (lead & 0x0Fu) << 12;
            code |= next(6);
            code |= next(0);
            text += static_cast<char16_t>(code);
        } else {
            std::uint32_t code = (lead & 0x07u) << 18;
            code |= next(12);
            code |= next(6);
            code |= next(0);
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        ++i;
    }
}

} // namespace wtarvel::compactText
