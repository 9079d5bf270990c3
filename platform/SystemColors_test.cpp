#include "platform/SystemColors.h"

#include <gtest/gtest.h>

using namespace wtarvel::platform;

TEST(SystemColors, ResolvesToWindowsDefaultScheme) {
    struct Case {
        std::uint32_t color;
        std::uint32_t rgb;
    } cases[] = {
        {colorValue(SystemColor::Window), 0xFFFFFF},
        {colorValue(SystemColor::WindowText), 0x000000},
        {colorValue(SystemColor::BtnFace), 0xF0F0F0},
        {colorValue(SystemColor::BtnShadow), 0xA0A0A0},
        {colorValue(SystemColor::BtnText), 0x000000},
        {0xFF000063, 0x000000},   // an index this table does not know
        {15793151, 15793151},     // explicit colours stay as they are
        {0x00800000, 0x00800000}, // navy: blue in the high byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveColor(c.color), c.rgb) << std::hex << c.color;
}

TEST(SystemColors, OnlyTheTopByteMarksSystemColours) {
    EXPECT_TRUE(isSystemColor(0xFF000008));
    EXPECT_FALSE(isSystemColor(0x00FFFFFF));
    EXPECT_FALSE(isSystemColor(0x1FFFFFFF)); // "no colour" of the export model
    EXPECT_FALSE(isSystemColor(0x20000000)); // "default colour" of the export model
}
