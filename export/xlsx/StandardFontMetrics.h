#pragma once

#include "export/xlsx/FontMetrics.h"

namespace wtarvel {

// Metrics that do not depend on the fonts installed on this machine. The
// column widths of a package are computed from the workbook's default font,
// "Calibri" 11, which must give a maximum digit width of 7 and a line height
// of 18 wherever the file is written; measuring on a machine without Calibri
// would measure a substitute. Every font is therefore given Calibri's
// proportions (digit advance 1038/2048 em, ascent plus descent 2500/2048 em)
// at its size, rounded to whole pixels.
class StandardFontMetrics : public FontMetrics {
  public:
    int maxDigitWidth(const std::u16string& fontName, int sizePoints) const override;
    int lineHeight(const std::u16string& fontName, int sizePoints) const override;

    // One shared instance; the class has no state.
    static const StandardFontMetrics& instance();
};

} // namespace wtarvel
