#include "grid/ExpandedGroups.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

// Paths are named by strings whose first letter is their hash, so that "a1"
// and "a2" share one and only their keys tell them apart.
std::uint64_t hashOf(const std::string& path) {
    return std::uint64_t(path[0]);
}

struct Step {
    const char* path; // nullptr: every group
    bool expanded;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expanded; // of a1, a2, b1
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ExpandedGroupsTest : public testing::TestWithParam<Case> {};

TEST_P(ExpandedGroupsTest, RemembersByPath) {
    ExpandedGroups groups;
    for (const Step& step : GetParam().steps) {
        if (step.path)
            groups.remember(hashOf(step.path), step.path, step.expanded);
        else
            groups.setAll(step.expanded);
    }
    std::vector<std::string> expanded;
    for (const std::string path : {"a1", "a2", "b1"}) {
        if (groups.isExpanded(hashOf(path), [&] { return path; }))
            expanded.push_back(path);
    }
    EXPECT_EQ(expanded, GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandedGroupsTest,
    testing::Values(Case{"collapsed by default", {}, {}},
                    Case{"one expanded, not its hash mate", {{"a1", true}}, {"a1"}},
                    Case{"expanded and collapsed again", {{"a1", true}, {"a1", false}}, {}},
                    Case{"both of one hash", {{"a2", true}, {"a1", true}}, {"a1", "a2"}},
                    Case{"expand all", {{nullptr, true}}, {"a1", "a2", "b1"}},
                    Case{"expand all but one", {{nullptr, true}, {"a2", false}}, {"a1", "b1"}},
                    Case{"collapse all forgets the expanded",
                         {{"a1", true}, {"b1", true}, {nullptr, false}},
                         {}},
                    Case{"expand all forgets the collapsed",
                         {{nullptr, true}, {"a1", false}, {"b1", false}, {nullptr, true}},
                         {"a1", "a2", "b1"}},
                    Case{"an exception under the old default is no exception under the new",
                         {{"a1", true}, {nullptr, true}, {"b1", false}, {"b1", true}},
                         {"a1", "a2", "b1"}}),
    [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(ExpandedGroups, MakesKeysOnlyForHashesItHolds) {
    ExpandedGroups groups;
    groups.remember(hashOf("a1"), "a1", true);
    int keysMade = 0;
    const auto key = [&](std::string path) {
        return [&keysMade, path] {
            ++keysMade;
            return path;
        };
    };
    EXPECT_FALSE(groups.isExpanded(hashOf("b1"), key("b1")));
    EXPECT_EQ(keysMade, 0);
    EXPECT_FALSE(groups.isExpanded(hashOf("a2"), key("a2")));
    EXPECT_EQ(keysMade, 1);
}

} // namespace
