/*
 * Checks the unit conversions against the built-in metrics for Calibri 11, then the caching and
 * the lower limit against a fake. The fake returns settable sizes and counts its calls, which
 * shows when the converter really measures. Since the converter keeps a reference to its metrics,
 * a test can change the fake's answers while the converter is in use.
 */
#include "export/xlsx/ColumnWidthConverter.h"
#include "export/xlsx/StandardFontMetrics.h"

#include <gtest/gtest.h>

using namespace wtarvel;

namespace {

// Metrics that count how often they are asked, with fixed answers.
class CountingMetrics : public FontMetrics {
  public:
    int maxDigitWidth(const std::u16string&, int) const override {
        ++widthCalls;
        return digit;
    }
    int lineHeight(const std::u16string&, int) const override {
        ++heightCalls;
        return height;
    }
    int digit = 7;
    int height = 18;
    // Mutable because the overridden measuring methods are const.
    mutable int widthCalls = 0;
    mutable int heightCalls = 0;
};

// The converter refers to the metrics object, so returning it by value relies on instance()
// outliving the call.
ColumnWidthConverter calibri11() {
    ColumnWidthConverter converter(StandardFontMetrics::instance());
    converter.setFont(u"Calibri", 11);
    return converter;
}

} // namespace

TEST(StandardFontMetricsTest, Calibri11HasDigitWidth7AndLineHeight18) {
    EXPECT_EQ(StandardFontMetrics::instance().maxDigitWidth(u"Calibri", 11), 7);
    EXPECT_EQ(StandardFontMetrics::instance().lineHeight(u"Calibri", 11), 18);
    // Other sizes scale; nothing is ever measured as 0.
    EXPECT_EQ(StandardFontMetrics::instance().maxDigitWidth(u"Segoe UI", 22), 15);
    // Size 0 would scale to nothing; the result is held at 1.
    EXPECT_EQ(StandardFontMetrics::instance().maxDigitWidth(u"Tiny", 0), 1);
    EXPECT_EQ(StandardFontMetrics::instance().lineHeight(u"Tiny", 0), 1);
}

// Exact comparison of doubles works because each result is a whole number of 1/256 steps. For 5
// px: 5 / 7 * 256 = 182.86, cut to 182, which is 0.7109375.
TEST(ColumnWidthConverterTest, PixelsToWidthForCalibri11) {
    const ColumnWidthConverter converter = calibri11();
    const struct {
        int pixels;
        double width;
    } cases[] = {
        {387, 55.28515625}, {325, 46.42578125},
        {36, 5.140625},     {123, 17.5703125},
        {150, 21.42578125}, {21, 3},
        {64, 9.140625},     {85, 12.140625},
        {100, 14.28515625}, {7, 1},
        {5, 0.7109375},     {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converter.pixelsToWidth(c.pixels), c.width) << c.pixels << " px";
}

TEST(ColumnWidthConverterTest, PointsAndSpaces) {
    const ColumnWidthConverter converter = calibri11();
    EXPECT_EQ(ColumnWidthConverter::pixelsToPoints(20), 15);
    EXPECT_EQ(ColumnWidthConverter::pixelsToPoints(19), 14.25);
    EXPECT_EQ(ColumnWidthConverter::pixelsToPoints(1), 0.75);
    // px * 2 / 18, rounded.
    EXPECT_EQ(converter.pixelsToSpacesNumber(0), 0);
    EXPECT_EQ(converter.pixelsToSpacesNumber(9), 1);
    EXPECT_EQ(converter.pixelsToSpacesNumber(30), 3); // 3.33
    EXPECT_EQ(converter.pixelsToSpacesNumber(32), 4); // 3.56
}

// Two width and two indent conversions share one measurement of each kind.
TEST(ColumnWidthConverterTest, MeasuresOnceAndAgainAfterAFontChange) {
    CountingMetrics metrics;
    ColumnWidthConverter converter(metrics);
    converter.setFont(u"Calibri", 11);
    converter.pixelsToWidth(10);
    converter.pixelsToWidth(20);
    converter.pixelsToSpacesNumber(10);
    converter.pixelsToSpacesNumber(20);
    EXPECT_EQ(metrics.widthCalls, 1);
    EXPECT_EQ(metrics.heightCalls, 1);

    // The new answer is picked up only because setFont clears the cached 7.
    metrics.digit = 8;
    converter.setFont(u"Arial", 12);
    EXPECT_EQ(converter.maxDigitWidth(), 8);
    EXPECT_EQ(converter.pixelsToWidth(85), 10.625); // Trunc(85 / 8 * 256) / 256
    EXPECT_EQ(metrics.widthCalls, 2);
}

// Zero answers are raised to 1, so 10 px give width 10 and 3 px give 3 * 2 / 1 = 6 spaces instead
// of dividing by zero.
TEST(ColumnWidthConverterTest, AMetricsSourceAnsweringZeroCountsAsOnePixel) {
    CountingMetrics metrics;
    metrics.digit = 0;
    metrics.height = 0;
    ColumnWidthConverter converter(metrics);
    EXPECT_EQ(converter.pixelsToWidth(10), 10);
    EXPECT_EQ(converter.pixelsToSpacesNumber(3), 6);
}
