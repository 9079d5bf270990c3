#include "grid/DistinctValueTable.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

using Value = std::optional<std::string>;

CellText cell(const Value& value) {
    return value ? CellText{*value, false} : CellText{};
}

struct Case {
    const char* what;
    std::vector<Value> values;
    std::vector<std::uint32_t> indexes; // what add() returns for each
    std::vector<std::uint32_t> ranks;   // by index
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class DistinctValueTableTest : public testing::TestWithParam<Case> {};

TEST_P(DistinctValueTableTest, IndexesAndRanks) {
    const Case& c = GetParam();
    DistinctValueTable table;
    std::vector<std::uint32_t> indexes;
    for (const Value& value : c.values)
        indexes.push_back(table.add(cell(value)));
    EXPECT_EQ(indexes, c.indexes);
    EXPECT_EQ(table.size(), c.ranks.size());
    EXPECT_EQ(table.ranks(), c.ranks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistinctValueTableTest,
    testing::Values(
        Case{"case folds", {"Arad", "arad", "ARAD", "Cluj"}, {0, 0, 0, 1}, {0, 1}},
        Case{"cedilla and comma below", {"Iași", "IAŞI", "Iasi"}, {0, 0, 1}, {1, 0}},
        Case{"NULL apart from empty", {std::nullopt, "", std::nullopt}, {0, 1, 0}, {0, 1}},
        Case{"group order, NULL first",
             {"b", "A", std::nullopt, "ă", "a"},
             {0, 1, 2, 3, 1},
             {3, 1, 0, 2}},
        Case{"none", {}, {}, {}}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(DistinctValueTable, KeepsFindingValuesAsItGrows) {
    // Far past the initial buckets, so that the table is rebuilt several
    // times; each value must still be found under its first index.
    constexpr int Count = 5000;
    std::vector<std::string> lower, upper;
    for (int i = 0; i < Count; ++i) {
        lower.push_back("valoare " + std::to_string(i));
        upper.push_back("VALOARE " + std::to_string(i));
    }
    DistinctValueTable table;
    const Value null;
    EXPECT_EQ(table.add(cell(null)), 0u);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(table.add({lower[std::size_t(i)], false}), std::uint32_t(i + 1));
    for (int i = Count; i-- > 0;)
        ASSERT_EQ(table.add({upper[std::size_t(i)], false}), std::uint32_t(i + 1));
    EXPECT_EQ(table.add(cell(null)), 0u);
    ASSERT_EQ(table.size(), std::uint32_t(Count + 1));
    EXPECT_EQ(table.value(7).utf8, lower[6]);
    EXPECT_TRUE(table.value(0).isNull);
}

TEST(DistinctValueTable, HashStandsForTheValue) {
    const std::string a = "Ştefan", b = "ștefan", c = "Stefan", empty;
    EXPECT_EQ(DistinctValueTable::hashOf({a, false}), DistinctValueTable::hashOf({b, false}));
    EXPECT_NE(DistinctValueTable::hashOf({a, false}), DistinctValueTable::hashOf({c, false}));
    EXPECT_NE(DistinctValueTable::hashOf({}), DistinctValueTable::hashOf({empty, false}));
    DistinctValueTable table;
    table.add({b, false});
    table.add({});
    EXPECT_EQ(table.hash(0), DistinctValueTable::hashOf({a, false}));
    EXPECT_EQ(table.hash(1), DistinctValueTable::hashOf({}));
}

} // namespace
