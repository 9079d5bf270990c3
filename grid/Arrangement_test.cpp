#include "grid/Arrangement.h"
#include "grid/DistinctValueTable.h"
#include "grid/TestRecordSource.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Letter, digit.
TestRecordSource letters() {
    return TestRecordSource({
        {"b", "2"},          // 0
        {"A", "1"},          // 1
        {std::nullopt, "3"}, // 2
        {"a", "1"},          // 3
        {"c", "2"},          // 4
    });
}
constexpr int Letter = 0, Digit = 1;

struct Case {
    const char* what;
    std::vector<Arrangement::SortKey> sortKeys;
    std::vector<int> grouping;
    std::vector<std::uint32_t> positions;
    std::vector<std::vector<std::uint32_t>> ranks; // [level][index]
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ArrangementTest : public testing::TestWithParam<Case> {};

TEST_P(ArrangementTest, OrdersByGroupsThenSortKeysThenDataSet) {
    const Case& c = GetParam();
    const TestRecordSource source = letters();
    Arrangement arrangement;
    arrangement.make(source, source.records(), c.sortKeys, c.grouping);
    EXPECT_EQ(arrangement.positions(), c.positions);
    std::vector<std::vector<std::uint32_t>> ranks(c.grouping.size());
    for (std::size_t level = 0; level < ranks.size(); ++level) {
        for (std::size_t index = 0; index < c.positions.size(); ++index)
            ranks[level].push_back(arrangement.rank(level, index));
    }
    EXPECT_EQ(ranks, c.ranks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangementTest,
    testing::Values(
        Case{"data set order", {}, {}, {}, {}},
        Case{
            "sorted, NULL first, equal letters stable", {{Letter, false}}, {}, {2, 1, 3, 0, 4}, {}},
        Case{"sorted descending", {{Letter, true}}, {}, {4, 0, 1, 3, 2}, {}},
        Case{"two sort keys", {{Digit, false}, {Letter, true}}, {}, {1, 3, 4, 0, 2}, {}},
        Case{"grouped", {}, {Digit}, {1, 3, 0, 4, 2}, {{0, 0, 1, 1, 2}}},
        Case{"grouped and sorted inside",
             {{Letter, true}},
             {Digit},
             {1, 3, 4, 0, 2},
             {{0, 0, 1, 1, 2}}},
        Case{"two levels",
             {},
             {Digit, Letter},
             {1, 3, 0, 4, 2},
             {{0, 0, 1, 1, 2}, {1, 1, 2, 3, 0}}}));

TEST(Arrangement, RankHashesStandForTheValues) {
    const TestRecordSource source = letters();
    Arrangement arrangement;
    arrangement.make(source, source.records(), {}, {Letter});
    // Ranks: NULL, a (A too), b, c.
    EXPECT_EQ(arrangement.rankHash(0, 0), DistinctValueTable::hashOf({}));
    EXPECT_EQ(arrangement.rankHash(0, 1), DistinctValueTable::hashOf(source.cell(1, Letter)));
    EXPECT_EQ(arrangement.rankHash(0, 1), DistinctValueTable::hashOf(source.cell(3, Letter)));
    EXPECT_EQ(arrangement.rankHash(0, 3), DistinctValueTable::hashOf(source.cell(4, Letter)));
}

TEST(Arrangement, ErasingARecordMovesThoseAfterItUp) {
    const TestRecordSource source = letters();
    Arrangement arrangement;
    arrangement.make(source, source.records(), {}, {Digit});
    arrangement.erase(0);
    EXPECT_EQ(arrangement.positions(), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    const std::vector<std::uint32_t> ranks{arrangement.rank(0, 0), arrangement.rank(0, 1),
                                           arrangement.rank(0, 2), arrangement.rank(0, 3)};
    EXPECT_EQ(ranks, (std::vector<std::uint32_t>{0, 0, 1, 2}));
}

} // namespace
