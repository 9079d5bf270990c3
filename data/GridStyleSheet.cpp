#include "data/GridStyleSheet.h"

#include <cstdlib>

namespace wtarvel {

QString gridStyleSlotName(GridStyleSlot slot) {
    switch (slot) {
    case GridStyleSlot::Background:
        return QStringLiteral("Background");
    case GridStyleSlot::Content:
        return QStringLiteral("Content");
    case GridStyleSlot::ContentEven:
        return QStringLiteral("ContentEven");
    case GridStyleSlot::ContentOdd:
        return QStringLiteral("ContentOdd");
    case GridStyleSlot::FilterBox:
        return QStringLiteral("FilterBox");
    case GridStyleSlot::IncSearch:
        return QStringLiteral("IncSearch");
    case GridStyleSlot::Footer:
        return QStringLiteral("Footer");
    case GridStyleSlot::Group:
        return QStringLiteral("Group");
    case GridStyleSlot::GroupByBox:
        return QStringLiteral("GroupByBox");
    case GridStyleSlot::Header:
        return QStringLiteral("Header");
    case GridStyleSlot::Inactive:
        return QStringLiteral("Inactive");
    case GridStyleSlot::Indicator:
        return QStringLiteral("Indicator");
    case GridStyleSlot::Preview:
        return QStringLiteral("Preview");
    case GridStyleSlot::Selection:
        return QStringLiteral("Selection");
    }
    return QString();
}

int GridFont::pointSize() const {
    // Rounded like the platform's MulDiv(height, 72, 96).
    return (std::abs(height) * 72 + 48) / 96;
}

} // namespace wtarvel
