#include "base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace wtarvel::utf8 {

char32_t decodeLonger(unsigned lead, const unsigned char*& p, const unsigned char* end,
                      char32_t onInvalid) {
    if (lead < 0xC2 || lead > 0xF4) {
        return onInvalid;
    }
    const int extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    if (end - p < extra) {
        return onInvalid;
    }
    // The second byte's range also rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    switch (lead) {
    case 0xE0:
        low = 0xA0;
        break;
    case 0xED:
        high = 0x9F;
        break;
    case 0xF0:
        low = 0x90;
        break;
    case 0xF4:
        high = 0x8F;
        break;
    }
    if (p[0] < low || p[0] > high) {
        return onInvalid;
    }
    char32_t c = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return onInvalid;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

std::size_t findInvalid(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const unsigned char* p = begin;
    while (p < end) {
        // Text is mostly ASCII: eight bytes at a time while none is above.
        std::uint64_t word;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0))
            p += 8;
        if (p == end)
            break;
        const unsigned char* const at = p;
        if (*p < 0x80) {
            ++p;
        } else if (decode(p, end) == Invalid) {
            return static_cast<std::size_t>(at - begin);
        }
    }
    return std::string_view::npos;
}

} // namespace wtarvel::utf8
