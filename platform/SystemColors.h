#pragma once

#include <cstdint>

namespace wtarvel::platform {

// Colours are 0x00BBGGRR (red in the low byte). A system colour is stored as
// 0xFF000000 plus the Windows colour index and resolved to RGB only when
// painted or exported.
enum class SystemColor : std::uint32_t {
    Window = 0xFF000005,
    WindowText = 0xFF000008,
    BtnFace = 0xFF00000F,
    BtnShadow = 0xFF000010,
    BtnText = 0xFF000012,
};

constexpr std::uint32_t colorValue(SystemColor color) {
    return static_cast<std::uint32_t>(color);
}

constexpr bool isSystemColor(std::uint32_t color) {
    return (color & 0xFF000000u) == 0xFF000000u;
}

// RGB (0x00BBGGRR) of a colour: explicit colours as they are, system colours
// from the user's scheme on Windows and elsewhere Windows' default scheme (window white, button
// face 240,240,240, button shadow 160,160,160, button and window text black). An unknown system
// colour resolves to black.
std::uint32_t resolveColor(std::uint32_t color);

} // namespace wtarvel::platform
