#include "labels/GridExportLooks.h"

#include "data/GridStyleSheet.h"
#include "labels/ArticleGridDesign.h"
#include "platform/SystemColors.h"

namespace wtarvel {

namespace {

using platform::colorValue;
using platform::resolveColor;
using platform::SystemColor;

// What the grid paints where a look leaves something unset.
struct SlotDefaults {
    std::uint32_t color;
    std::uint32_t textColor;
};
constexpr SlotDefaults contentDefaults{colorValue(SystemColor::Window),
                                       colorValue(SystemColor::WindowText)};
constexpr SlotDefaults headerDefaults{colorValue(SystemColor::BtnFace),
                                      colorValue(SystemColor::BtnText)};
constexpr SlotDefaults groupDefaults{colorValue(SystemColor::BtnFace),
                                     colorValue(SystemColor::WindowText)};

// Each part from the first look that sets it, else from the defaults (the
// grid's own font for the font).
GridCellLook resolve(std::initializer_list<const GridLook*> looks, const SlotDefaults& defaults) {
    std::uint32_t color = defaults.color;
    std::uint32_t textColor = defaults.textColor;
    const GridFont* font = nullptr;
    bool colorSet = false;
    bool textColorSet = false;
    for (const GridLook* look : looks) {
        if (!colorSet && look->color) {
            color = *look->color;
            colorSet = true;
        }
        if (!textColorSet && look->textColor) {
            textColor = *look->textColor;
            textColorSet = true;
        }
        if (!font && look->font)
            font = &*look->font;
    }
    GridCellLook resolved;
    resolved.color = resolveColor(color);
    resolved.textColor = resolveColor(textColor);
    if (font) {
        resolved.fontName = font->name.toStdU16String();
        resolved.fontSize = font->pointSize();
        if (font->bold)
            resolved.fontStyle.insert(FontStyle::fsBold);
        resolved.fontCharset = font->charset;
    } else {
        resolved.fontName = std::u16string(articleGridDesign::fontName);
        resolved.fontSize = articleGridDesign::fontSize;
        resolved.fontCharset = GridFont::defaultCharset;
    }
    return resolved;
}

bool isAssigned(const GridLook& look) {
    return look.color || look.textColor || look.font;
}

// ContentEven or ContentOdd when the sheet assigns it, else Content.
GridCellLook contentLook(const GridStyleSheet& sheet, GridStyleSlot parity) {
    const GridLook& chosen =
        isAssigned(sheet.look(parity)) ? sheet.look(parity) : sheet.look(GridStyleSlot::Content);
    return resolve({&chosen}, contentDefaults);
}

// The system colours the grid is drawn with, as RGB.
GridSystemColors resolvedSystemColors() {
    return GridSystemColors{resolveColor(colorValue(SystemColor::Window)),
                            resolveColor(colorValue(SystemColor::BtnFace)),
                            resolveColor(colorValue(SystemColor::BtnShadow)),
                            resolveColor(colorValue(SystemColor::BtnText))};
}

} // namespace

GridExportLooks::GridExportLooks(const GridStyleSheet& sheet)
    : GridLooks(
          resolve({&sheet.look(GridStyleSlot::Background), &sheet.look(GridStyleSlot::Content)},
                  contentDefaults),
          resolve({&sheet.look(GridStyleSlot::Header)}, headerDefaults),
          contentLook(sheet, GridStyleSlot::ContentEven),
          contentLook(sheet, GridStyleSlot::ContentOdd),
          resolve({&sheet.look(GridStyleSlot::Group)}, groupDefaults), resolvedSystemColors()) {}

} // namespace wtarvel
