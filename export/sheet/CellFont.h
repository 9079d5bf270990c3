#pragma once

#include "export/sheet/Color.h"
#include "export/sheet/EnumSet.h"

#include <cstddef>
#include <string>

namespace wtarvel {

enum class FontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using FontStyles = EnumSet<FontStyle>;

enum class FontPitch { Default, Variable, Fixed };
enum class FontScript { None, Superscript, Subscript };

// A font of the workbook's font pool. A value-initialised CellFont is the
// pool's default font: "Calibri" 11, character set 1, default colour.
struct CellFont {
    std::u16string name = u"Calibri";
    int charset = 1;
    Color color = DefaultColor;
    int size = 11; // points
    FontPitch pitch = FontPitch::Default;
    FontScript script = FontScript::None;
    FontStyles style;

    bool operator==(const CellFont&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
