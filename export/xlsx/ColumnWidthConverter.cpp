/*
 * Turns pixel counts into package units, using two font measurements taken lazily and cached.
 * setFont has to come first for the widths to refer to the intended font. Points need no font, so
 * that conversion is static.
 */
#include "export/xlsx/ColumnWidthConverter.h"

#include <algorithm>
#include <cmath>

namespace wtarvel {

ColumnWidthConverter::ColumnWidthConverter(const FontMetrics& metrics) : metrics_(metrics) {}

void ColumnWidthConverter::setFont(const std::u16string& name, int sizePoints) {
    fontName_ = name;
    fontSize_ = sizePoints;
    // Zero means not yet measured, so both caches must be cleared along with the font.
    maxDigitWidth_ = 0;
    lineHeight_ = 0;
}

int ColumnWidthConverter::maxDigitWidth() const {
    // A metrics source that measures nothing must not lead to a division by zero.
    if (maxDigitWidth_ == 0)
        maxDigitWidth_ = std::max(1, metrics_.maxDigitWidth(fontName_, fontSize_));
    return maxDigitWidth_;
}

int ColumnWidthConverter::lineHeight() const {
    if (lineHeight_ == 0)
        lineHeight_ = std::max(1, metrics_.lineHeight(fontName_, fontSize_));
    return lineHeight_;
}

double ColumnWidthConverter::pixelsToWidth(int pixels) const {
    const double digit = maxDigitWidth();
    // The digit width is a double, so no division here truncates; only trunc drops a fraction. For
    // 85 px and 7: 85 / 7 * 256 = 3108.57, cut to 3108, / 256 = 12.140625.
    return std::trunc(((pixels - 5) / digit * digit + 5) / digit * 256) / 256;
}

double ColumnWidthConverter::pixelsToPoints(int pixels) {
    return pixels * 72.0 / 96.0;
}

int ColumnWidthConverter::pixelsToSpacesNumber(int pixels) const {
    return static_cast<int>(std::lround(pixels * 2.0 / lineHeight()));
}

} // namespace wtarvel
