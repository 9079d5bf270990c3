#include "platform/SystemColors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace wtarvel::platform {

std::uint32_t resolveColor(std::uint32_t color) {
    if (!isSystemColor(color))
        return color & 0x00FFFFFFu;
#ifdef _WIN32
    // The user's colour scheme; GetSysColor answers in 0x00BBGGRR too.
    switch (static_cast<SystemColor>(color)) {
    case SystemColor::Window:
    case SystemColor::WindowText:
    case SystemColor::BtnFace:
    case SystemColor::BtnShadow:
    case SystemColor::BtnText:
        return static_cast<std::uint32_t>(GetSysColor(static_cast<int>(color & 0xFFu))) &
               0x00FFFFFFu;
    }
    return 0x000000;
#else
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
#endif
}

} // namespace wtarvel::platform
