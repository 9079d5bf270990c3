/*
 * Checks the small text and index helpers of the package writer: cell references, number text and
 * resource positions. The first two are driven mostly by literal inputs and expected strings, with
 * many cases at the points where the output changes form. The last works on addresses of local
 * variables, since position depends on identity.
 */
#include "export/xlsx/CellReference.h"
#include "export/xlsx/GeneralNumberText.h"
#include "export/xlsx/ResourceList.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace wtarvel;

// Cases sit on both sides of each change in length: 25 and 26, 701 and 702, 18277 and 18278. The
// last two lie beyond MaxColumn, as columnName sets no limit.
TEST(CellReferenceTest, ColumnNamesInBijectiveBase26) {
    const struct {
        int column;
        const char* name;
    } cases[] = {{0, "A"},      {1, "B"},      {25, "Z"},      {26, "AA"},     {27, "AB"},
                 {51, "AZ"},    {52, "BA"},    {701, "ZZ"},    {702, "AAA"},   {703, "AAB"},
                 {1352, "AZA"}, {1378, "BAA"}, {16383, "XFD"}, {18277, "ZZZ"}, {18278, "AAAA"}};
    for (const auto& c : cases)
        EXPECT_EQ(CellReference::columnName(c.column), c.name) << c.column;
}

TEST(CellReferenceTest, CellsAndAreas) {
    EXPECT_EQ(CellReference::cellName(0, 0), "A1");
    EXPECT_EQ(CellReference::cellName(1, 2), "B3");
    EXPECT_EQ(CellReference::cellName(16383, 1048575), "XFD1048576");
    EXPECT_EQ(CellReference::areaName(0, 0, 4, 119), "A1:E120");
    // Equal corners collapse to one cell, while the next case differs in one direction only and
    // keeps both corners.
    EXPECT_EQ(CellReference::areaName(3, 6, 3, 6), "D7");
    EXPECT_EQ(CellReference::areaName(0, 0, 2, 0), "A1:C1");
    EXPECT_EQ(CellReference::areaName(0, 0, 2, 1048575), "A:C");
    EXPECT_EQ(CellReference::areaName(0, 0, 16383, 4), "1:5");
    // Both full-size conditions hold here; the column form wins.
    EXPECT_EQ(CellReference::areaName(0, 0, 16383, 1048575), "A:XFD");
}

// Rounding to 15 digits comes before the choice of notation: 999999999999999.9 rounds up to 1E15
// and so turns scientific, while 123456789012345 stays plain.
TEST(GeneralNumberTextTest, FifteenDigitsPlainOrScientific) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3, "3"},
        {-2.5, "-2.5"},
        {1, "1"},
        {0.5, "0.5"},
        {0, "0"},
        {-0.0, "0"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {0.000012, "1.2E-5"},
        {1.5e-300, "1.5E-300"},
        {0.1 + 0.2, "0.3"},
        {45761.5, "45761.5"},
        {2.0 / 3.0, "0.666666666666667"},
        {999999999999999.9, "1E15"},
        {922337203685477.5807, "922337203685478"},
        {-123.456, "-123.456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralNumberText::format(c.value), c.text) << c.text;
}

TEST(ResourceListTest, PositionsByIdentityInOrderOfFirstAddition) {
    const int a = 5, b = 5, c = 7;
    ResourceList<int> list;
    EXPECT_EQ(list.add(&a), 0);
    EXPECT_EQ(list.add(&b), 1); // equal value, other object
    EXPECT_EQ(list.add(&a), 0);
    EXPECT_EQ(list.add(&c), 2);
    EXPECT_EQ(list.indexOf(&b), 1);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    // ASSERT stops the test here, so the index access below cannot run on a shorter list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], &c);
}
