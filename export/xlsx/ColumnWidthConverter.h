#pragma once

#include "export/xlsx/FontMetrics.h"

#include <string>

namespace wtarvel {

// Converts pixel sizes of the workbook into the units of the package:
// column widths in characters of the default font's widest digit, heights in
// points, indents in spaces. The font is measured once, on first use.
class ColumnWidthConverter {
  public:
    explicit ColumnWidthConverter(const FontMetrics& metrics);

    // The font the widths refer to; forgets earlier measurements.
    void setFont(const std::u16string& name, int sizePoints);

    int maxDigitWidth() const;
    int lineHeight() const;

    // Trunc(((px - 5) / MDW * MDW + 5) / MDW * 256) / 256: a multiple of
    // 1/256, e.g. 85 px -> 12.140625 for a maximum digit width of 7.
    double pixelsToWidth(int pixels) const;
    // px * 72 / 96.
    static double pixelsToPoints(int pixels);
    // px * 2 / line height, rounded to the nearest integer.
    int pixelsToSpacesNumber(int pixels) const;

  private:
    const FontMetrics& metrics_;
    std::u16string fontName_;
    int fontSize_ = 0;
    mutable int maxDigitWidth_ = 0;
    mutable int lineHeight_ = 0;
};

} // namespace wtarvel
