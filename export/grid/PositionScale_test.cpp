#include "export/grid/ExportGridAsWorkbook.h"
#include "export/grid/PositionScale.h"

#include <gtest/gtest.h>

namespace wtarvel {
namespace {

TEST(PositionScale, ArrangedEdgesBoundTheColumns) {
    PositionScale scale(4);
    // More than the room reserved, repeated and out of order, as a layout
    // adds them.
    for (int row = 0; row < 1000; ++row) {
        scale.addPair(0, 387);
        scale.addPair(387, 712);
        scale.addPair(712, 748);
    }
    scale.addPair(2000, 748);
    scale.arrange();
    EXPECT_EQ(scale.positions(), (std::vector<std::int32_t>{0, 387, 712, 748, 2000}));
    EXPECT_EQ(scale.intervalCount(), 4);
    const int deltas[] = {387, 325, 36, 1252};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scale.delta(i), deltas[i]);
}

// The same few column edges come with every row of a million: they are
// held once each, also two edges that the scale's memory of recent
// positions files under one hash (26 and 115 do).
TEST(PositionScale, RepeatedEdgesAreHeldOnce) {
    PositionScale scale(4);
    for (int row = 0; row < 1000; ++row) {
        scale.addPair(0, 26);
        scale.addPair(26, 115);
        scale.addPair(115, 387);
    }
    EXPECT_EQ(scale.positions(), (std::vector<std::int32_t>{0, 26, 115, 387}));
}

TEST(PositionScale, LookupsFindExactEdgesOnly) {
    PositionScale scale(16);
    for (int row = 0; row <= 100; ++row)
        scale.addPair(19 * row, 19 * (row + 1));
    scale.arrange();
    struct Case {
        int position;
        int from;
        int index; // -1: a list error
    } cases[] = {{0, 0, 0},   {19, 0, 1},   {1900, 0, 100},    {38, 2, 2},         {38, 3, -1},
                 {20, 0, -1}, {-19, 0, -1}, {19 * 102, 0, -1}, {19 * 101, 50, 101}};
    for (const Case& c : cases) {
        if (c.index >= 0) {
            EXPECT_EQ(scale.indexOf(c.position, c.from), c.index) << c.position;
            continue;
        }
        try {
            scale.indexOf(c.position, c.from);
            ADD_FAILURE() << c.position << " found";
        } catch (const GridExportError& error) {
            EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
        }
    }
}

} // namespace
} // namespace wtarvel
