#include "grid/ViewRows.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

// Groups: 0 A [2 A/x: 10 11, 3 A/y: 12], 1 B [4 B/x: 13 14].
GroupTree twoLevels() {
    GroupTree::Builder builder(2);
    builder.open(0, 0, 10, 0);
    builder.open(1, 0, 10, 0);
    builder.open(1, 2, 12, 0);
    builder.open(0, 3, 13, 0);
    builder.open(1, 3, 13, 0);
    return builder.finish(5);
}
const std::vector<RecordId> filtered{10, 11, 12, 13, 14};

struct Case {
    const char* what;
    std::vector<int> expanded;
    std::vector<std::string> rows; // "G<group>" or the record
    std::vector<int> groupRows;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ViewRowsTest : public testing::TestWithParam<Case> {};

TEST_P(ViewRowsTest, ShowsTheRowsOfExpandedGroups) {
    const Case& c = GetParam();
    GroupTree tree = twoLevels();
    for (const int group : c.expanded)
        tree.setExpanded(group, true);
    ViewRows rows;
    std::vector<std::string> described;
    for (const ViewRows::Row& row : rows.rows(tree, filtered))
        described.push_back(row.isGroup() ? 'G' + std::to_string(row.group)
                                          : std::to_string(row.record));
    EXPECT_EQ(described, c.rows);
    std::vector<int> groupRows;
    for (int group = 0; group < tree.size(); ++group)
        groupRows.push_back(rows.groupRow(tree, filtered, group));
    EXPECT_EQ(groupRows, c.groupRows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewRowsTest,
    testing::Values(
        Case{"all collapsed", {}, {"G0", "G1"}, {0, 1, -1, -1, -1}},
        Case{"one opened", {0}, {"G0", "G2", "G3", "G1"}, {0, 3, 1, 2, -1}},
        Case{"down to records", {0, 2}, {"G0", "G2", "10", "11", "G3", "G1"}, {0, 5, 1, 4, -1}},
        Case{"all expanded",
             {0, 1, 2, 3, 4},
             {"G0", "G2", "10", "11", "G3", "12", "G1", "G4", "13", "14"},
             {0, 6, 1, 4, 7}},
        Case{"expanded inside a collapsed group", {4}, {"G0", "G1"}, {0, 1, -1, -1, -1}}));

TEST(ViewRows, MakesTheRowsAgainOnlyWhenTold) {
    GroupTree tree = twoLevels();
    ViewRows rows;
    EXPECT_EQ(rows.rows(tree, filtered).size(), 2u);
    tree.setAllExpanded(true);
    EXPECT_EQ(rows.rows(tree, filtered).size(), 2u);
    rows.invalidateRows();
    EXPECT_EQ(rows.rows(tree, filtered).size(), 10u);
}

TEST(ViewRows, FindsPositionsOfDenseAndSparseRecords) {
    const std::vector<std::vector<RecordId>> cases{{5, 3, 9}, {5, 4000000000u, 3}};
    for (const std::vector<RecordId>& records : cases) {
        ViewRows rows;
        for (std::size_t position = 0; position < records.size(); ++position)
            EXPECT_EQ(rows.positionOf(records, records[position]), int(position));
        EXPECT_EQ(rows.positionOf(records, 4), -1);
        EXPECT_EQ(rows.positionOf(records, 4000000001u), -1);
        rows.invalidate();
        EXPECT_EQ(rows.positionOf({4}, 4), 0);
        EXPECT_EQ(rows.positionOf({4}, 5), -1);
    }
}

// Appending keeps the index: the positions found afterwards are those of a
// new index, whatever kind the index was and however far the new numbers lie.
TEST(ViewRows, FindsPositionsOfAppendedRecords) {
    struct Case {
        const char* what;
        std::vector<RecordId> before, appended;
    } cases[] = {
        {"dense, numbers that follow", {0, 1, 2}, {3, 4, 5, 6, 7}},
        {"dense, past the table's end", {2, 0}, {100, 50}},
        {"dense, numbers too far apart", {0, 1}, {4000000000u, 7}},
        {"sparse", {5, 4000000000u}, {3, 4000000001u}},
        {"nothing before", {}, {8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordId> records = c.before;
        ViewRows rows;
        rows.positionOf(records, 0); // the index is made before the append
        records.insert(records.end(), c.appended.begin(), c.appended.end());
        rows.appended(records, c.before.size());
        for (std::size_t position = 0; position < records.size(); ++position)
            EXPECT_EQ(rows.positionOf(records, records[position]), int(position));
        EXPECT_EQ(rows.positionOf(records, 4000000002u), -1);
        EXPECT_EQ(rows.positionOf(records, 99), -1);
    }
}

} // namespace
