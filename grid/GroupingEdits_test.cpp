#include "grid/GroupingEdits.h"

#include <gtest/gtest.h>

using namespace wtarvel;

TEST(GroupingEdits, AColumnGoesToItsLevelOnceAndLeavesWithoutMovingTheOthers) {
    using Columns = std::vector<int>;
    const struct {
        Columns before;
        int column;
        int level;
        Columns with;
        Columns without;
    } cases[] = {
        {{}, 4, 0, {4}, {}},
        {{4}, 2, 0, {2, 4}, {4}},
        {{4}, 2, 1, {4, 2}, {4}},
        {{4}, 2, 9, {4, 2}, {4}},             // past the last level: last
        {{4}, 2, -1, {2, 4}, {4}},            // before the first: first
        {{4, 2, 0}, 0, 0, {0, 4, 2}, {4, 2}}, // grouped already: moves
        {{4, 2, 0}, 4, 2, {2, 0, 4}, {2, 0}},
        {{4, 2}, 1, 1, {4, 1, 2}, {4, 2}}, // not grouped: nothing to take away
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupingWith(c.before, c.column, c.level), c.with)
            << c.column << " at " << c.level;
        EXPECT_EQ(groupingWithout(c.before, c.column), c.without) << c.column;
    }
}
