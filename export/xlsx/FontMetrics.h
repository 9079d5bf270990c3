#pragma once

#include <string>

namespace wtarvel {

// Text measurement of a font at 96 pixels per inch, as the column width
// conversions need it. The export engine stays free of GUI libraries, so the
// platform layer may pass in a measuring implementation of its own.
class FontMetrics {
  public:
    virtual ~FontMetrics() = default;

    // The largest advance width of the digits "0" to "9", in whole pixels.
    virtual int maxDigitWidth(const std::u16string& fontName, int sizePoints) const = 0;
    // Ascent plus descent, in whole pixels.
    virtual int lineHeight(const std::u16string& fontName, int sizePoints) const = 0;
};

} // namespace wtarvel
