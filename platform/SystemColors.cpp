#include "platform/SystemColors.h"

namespace wtarvel::platform {

std::uint32_t resolveColor(std::uint32_t color) {
    if (!isSystemColor(color))
        return color & 0x00FFFFFFu;
    switch (static_cast<SystemColor>(color)) {
    case SystemColor::Window:
        return 0xFFFFFF;
    case SystemColor::BtnFace:
        return 0xF0F0F0;
    case SystemColor::BtnShadow:
        return 0xA0A0A0;
    case SystemColor::WindowText:
    case SystemColor::BtnText:
        return 0x000000;
    }
    return 0x000000;
}

} // namespace wtarvel::platform
