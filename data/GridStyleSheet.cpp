#include "data/GridStyleSheet.h"

#include "platform/SystemColors.h"

#include <cstdlib>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t navy = 0x800000;
constexpr std::uint32_t red = 0x0000FF;
constexpr std::uint32_t windowText = platform::colorValue(platform::SystemColor::WindowText);

GridFont msSansSerif(bool bold, std::uint32_t color) {
    GridFont font;
    font.name = u"MS Sans Serif"_s;
    font.height = -11;
    font.bold = bold;
    font.color = color;
    return font;
}

// A nullopt leaves that part to the grid's default, which differs from passing black, whose value
// is 0.
GridLook look(std::optional<std::uint32_t> color, std::optional<std::uint32_t> textColor,
              std::optional<GridFont> font = std::nullopt) {
    return GridLook{color, textColor, std::move(font)};
}

} // namespace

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
    case GridStyleSlot::Warning:
        return QStringLiteral("Warning");
    }
    return QString();
}

// The sign of the height is dropped, and adding 48, half the divisor, rounds to the nearest point:
// for -11, 792 + 48 = 840, and 840 / 96 gives 8.
int GridFont::pointSize() const {
    // Rounded like the platform's MulDiv(height, 72, 96).
    return (std::abs(height) * 72 + 48) / 96;
}

GridStyleSheet articleGridStyleSheet() {
    using Slot = GridStyleSlot;
    GridStyleSheet sheet(u"gridStyleSheet"_s);
    sheet.setLook(Slot::Background, look(15793151, std::nullopt)); // cream
    sheet.setLook(Slot::Content, look(16247513, black, msSansSerif(false, black)));
    sheet.setLook(Slot::ContentEven, look(16247513, black));
    sheet.setLook(Slot::ContentOdd, look(16511978, black));
    sheet.setLook(Slot::FilterBox, look(14811135, black));
    sheet.setLook(Slot::IncSearch, look(4707838, black));
    sheet.setLook(Slot::Footer, look(14811135, navy, msSansSerif(true, windowText)));
    sheet.setLook(Slot::Group, look(14872561, std::nullopt));
    sheet.setLook(Slot::GroupByBox, look(4707838, black));
    sheet.setLook(Slot::Header, look(12937777, white, msSansSerif(true, windowText)));
    sheet.setLook(Slot::Inactive, look(15451300, std::nullopt));
    sheet.setLook(Slot::Indicator, look(15451300, std::nullopt));
    sheet.setLook(Slot::Preview, look(14811135, navy, msSansSerif(true, navy)));
    sheet.setLook(Slot::Selection, look(12937777, white));
    sheet.setLook(Slot::Warning, look(std::nullopt, red));
    return sheet;
}

} // namespace wtarvel
