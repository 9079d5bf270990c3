/*
 * Scales a font's size to whole pixels at 96 pixels per 72 points, ignoring its name: size 11
 * gives 14.67, hence a digit width of 7.43, rounded to 7.
 */
#include "export/xlsx/StandardFontMetrics.h"

#include <algorithm>
#include <cmath>

namespace wtarvel {

namespace {

double emPixels(int sizePoints) {
    return sizePoints * 96.0 / 72.0;
}

// At least 1, so even size 0 gives a usable measure.
int wholePixels(double pixels) {
    return std::max(1, static_cast<int>(std::lround(pixels)));
}

} // namespace

int StandardFontMetrics::maxDigitWidth(const std::u16string&, int sizePoints) const {
    return wholePixels(emPixels(sizePoints) * 1038.0 / 2048.0);
}

int StandardFontMetrics::lineHeight(const std::u16string&, int sizePoints) const {
    return wholePixels(emPixels(sizePoints) * 2500.0 / 2048.0);
}

const StandardFontMetrics& StandardFontMetrics::instance() {
    static const StandardFontMetrics metrics;
    return metrics;
}

} // namespace wtarvel
