#include "grid/GroupTree.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

// A group as "parent level index children records", e.g. "-1 0 #1 [4+1] 3+2 last":
// no parent, level 0, second of its siblings, one child from group 4,
// records from 3 on, two of them, the last of its siblings.
std::vector<std::string> describe(const GroupTree& tree) {
    std::vector<std::string> groups;
    for (const GroupTree::Group& g : tree.groups()) {
        std::string text = std::to_string(g.parent) + ' ' + std::to_string(g.level) + " #" +
                           std::to_string(g.indexInParent);
        if (g.childCount > 0)
            text += " [" + std::to_string(g.firstChild) + '+' + std::to_string(g.childCount) + ']';
        text += ' ' + std::to_string(g.firstRecord) + '+' + std::to_string(g.recordCount);
        if (g.lastOfSiblings)
            text += " last";
        groups.push_back(text);
    }
    return groups;
}

struct Opening {
    int level, firstRecord;
};

GroupTree build(int levels, const std::vector<Opening>& openings, int recordCount) {
    GroupTree::Builder builder(levels);
    for (const Opening& o : openings)
        builder.open(o.level, o.firstRecord, RecordId(100 + o.firstRecord),
                     std::uint64_t(1000 * o.level + o.firstRecord));
    return builder.finish(recordCount);
}

// Records 0-1 in A/x, 2 in A/y, 3-4 in B/x.
GroupTree twoLevels() {
    return build(2, {{0, 0}, {1, 0}, {1, 2}, {0, 3}, {1, 3}}, 5);
}

struct BuildCase {
    const char* what;
    int levels;
    std::vector<Opening> openings;
    int recordCount;
    std::vector<std::string> groups;
    int topLevelCount;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const BuildCase& c, std::ostream* out) {
    *out << c.what;
}

class GroupTreeBuildTest : public testing::TestWithParam<BuildCase> {};

TEST_P(GroupTreeBuildTest, LinksGroupsLevelByLevel) {
    const BuildCase& c = GetParam();
    const GroupTree tree = build(c.levels, c.openings, c.recordCount);
    EXPECT_EQ(describe(tree), c.groups);
    EXPECT_EQ(tree.topLevelCount(), c.topLevelCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupTreeBuildTest,
    testing::Values(BuildCase{"none", 1, {}, 0, {}, 0},
                    BuildCase{"one level",
                              1,
                              {{0, 0}, {0, 2}, {0, 5}},
                              6,
                              {"-1 0 #0 0+2", "-1 0 #1 2+3", "-1 0 #2 5+1 last"},
                              3},
                    BuildCase{"two levels",
                              2,
                              {{0, 0}, {1, 0}, {1, 2}, {0, 3}, {1, 3}},
                              5,
                              {"-1 0 #0 [2+2] 0+3", "-1 0 #1 [4+1] 3+2 last", "0 1 #0 0+2",
                               "0 1 #1 2+1 last", "1 1 #0 3+2 last"},
                              2},
                    BuildCase{
                        "three levels, one record",
                        3,
                        {{0, 0}, {1, 0}, {2, 0}},
                        1,
                        {"-1 0 #0 [1+1] 0+1 last", "0 1 #0 [2+1] 0+1 last", "1 2 #0 0+1 last"},
                        1}));

TEST(GroupTree, KeepsEachGroupsValueRecordAndPathHash) {
    const GroupTree tree = twoLevels();
    const std::vector<std::pair<RecordId, std::uint64_t>> expected{
        {100, 0}, {103, 3}, {100, 1000}, {102, 1002}, {103, 1003}};
    for (int group = 0; group < tree.size(); ++group) {
        EXPECT_EQ(tree.valueRecord(group), expected[std::size_t(group)].first) << group;
        EXPECT_EQ(tree.pathHash(group), expected[std::size_t(group)].second) << group;
    }
}

TEST(GroupTree, FindsLeaves) {
    const GroupTree tree = twoLevels();
    const std::vector<int> leafOfPosition{2, 2, 3, 4, 4};
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(tree.leafOfPosition(position), leafOfPosition[std::size_t(position)]) << position;
    const std::vector<int> lastLeafOf{3, 4, 2, 3, 4};
    for (int group = 0; group < tree.size(); ++group)
        EXPECT_EQ(tree.lastLeafOf(group), lastLeafOf[std::size_t(group)]) << group;
}

TEST(GroupTree, OfOneRecord) {
    const GroupTree tree(7, {11, 22});
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{"-1 0 #0 [1+1] 0+1 last", "0 1 #0 0+1 last"}));
    EXPECT_EQ(tree.valueRecord(1), 7u);
    EXPECT_EQ(tree.pathHash(0), 11u);
    EXPECT_EQ(tree.pathHash(1), 22u);
    EXPECT_EQ(tree.leafOfPosition(0), 1);
}

TEST(GroupTree, InsertingMovesTheGroupsAfter) {
    GroupTree tree = twoLevels();
    tree.insertRecord(2, 2); // at the end of A/x
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{"-1 0 #0 [2+2] 0+4", "-1 0 #1 [4+1] 4+2 last", "0 1 #0 0+3",
                                        "0 1 #1 3+1 last", "1 1 #0 4+2 last"}));
}

TEST(GroupTree, RemovingTheValueRecordHandsItOn) {
    GroupTree tree = twoLevels();
    const std::vector<RecordId> left{101, 102, 103, 104};
    EXPECT_TRUE(tree.removeRecord(2, 0, 100, left).empty());
    EXPECT_EQ(tree.valueRecord(0), 101u);
    EXPECT_EQ(tree.valueRecord(2), 101u);
    EXPECT_EQ(tree.pathHash(2), 1000u);
    EXPECT_EQ(describe(tree).front(), "-1 0 #0 [2+2] 0+2");
}

TEST(GroupTree, RemovingTheLastRecordOfAGroupRemovesIt) {
    GroupTree tree = twoLevels();
    const std::vector<RecordId> left{100, 101, 103, 104};
    EXPECT_EQ(tree.removeRecord(3, 2, 102, left), (std::vector<int>{0, 1, 2, -1, 3}));
    EXPECT_EQ(describe(tree),
              (std::vector<std::string>{"-1 0 #0 [2+1] 0+2", "-1 0 #1 [3+1] 2+2 last",
                                        "0 1 #0 0+2 last", "1 1 #0 2+2 last"}));
    EXPECT_EQ(tree.valueRecord(3), 103u);
    EXPECT_EQ(tree.pathHash(3), 1003u);
    EXPECT_EQ(tree.leafOfPosition(2), 3);
}

TEST(GroupTree, RemovingTheOnlyRecordLeavesNoGroup) {
    GroupTree tree(7, {11, 22});
    EXPECT_EQ(tree.removeRecord(1, 0, 7, {}), (std::vector<int>{-1, -1}));
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.topLevelCount(), 0);
}

} // namespace
