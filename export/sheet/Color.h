#pragma once

#include <cstdint>

namespace wtarvel {

// A colour laid out 0x00BBGGRR (red in the low byte). Two values are
// reserved: "no colour" and "the reader's default (automatic) colour".
using Color = std::uint32_t;

inline constexpr Color NoColor = 0x1FFFFFFF;
inline constexpr Color DefaultColor = 0x20000000;

// True for a colour that carries its own value (neither reserved value).
constexpr bool isExplicitColor(Color color) {
    return color != NoColor && color != DefaultColor;
}

} // namespace wtarvel
