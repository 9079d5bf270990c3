#include "labels/LookColor.h"

#include "platform/SystemColors.h"

namespace wtarvel {

QColor lookColor(std::uint32_t value) {
    const std::uint32_t rgb = platform::resolveColor(value); // 0x00BBGGRR
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QColor lookColor(const GridStyleSheet& sheet, GridStyleSlot slot) {
    return lookColor(sheet.look(slot).color.value_or(0xFFFFFF));
}

} // namespace wtarvel
