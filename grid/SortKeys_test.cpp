#include "grid/SortKeys.h"

#include <gtest/gtest.h>
#include <string>

using namespace wtarvel;

namespace {

using Keys = std::vector<GridViewEngine::SortKey>;
constexpr int A = 0, B = 1, C = 2;
constexpr bool up = false, down = true;

std::string describe(const Keys& keys) {
    std::string text;
    for (const GridViewEngine::SortKey& key : keys)
        text += std::to_string(key.column) + (key.descending ? "v " : "^ ");
    return text;
}

TEST(SortKeysTest, AClickOnAHeaderGivesTheNextSort) {
    const Qt::KeyboardModifiers plain = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Case {
        const char* name;
        Keys before;
        int column;
        Qt::KeyboardModifiers modifiers;
        Keys after;
    };
    const Case cases[] = {
        {"plain, unsorted", {}, B, plain, {{B, up}}},
        {"plain, on the only sorted column", {{B, up}}, B, plain, {{B, down}}},
        {"plain, on it again", {{B, down}}, B, plain, {{B, up}}},
        {"plain, on another column", {{A, down}}, B, plain, {{B, up}}},
        {"plain, on one of several", {{A, up}, {B, up}}, B, plain, {{B, up}}},
        {"plain, on a descending one of several", {{A, up}, {B, down}}, B, plain, {{B, up}}},
        {"shift, unsorted", {}, B, shift, {{B, up}}},
        {"shift, a new last key", {{C, down}, {A, up}}, B, shift, {{C, down}, {A, up}, {B, up}}},
        {"shift, a key turned",
         {{C, down}, {B, up}, {A, up}},
         B,
         shift,
         {{C, down}, {B, down}, {A, up}}},
        {"shift, turned back", {{B, down}, {A, up}}, B, shift, {{B, up}, {A, up}}},
        {"shift, on the only sorted column", {{B, up}}, B, shift, {{B, down}}},
        {"ctrl, one of several", {{C, down}, {B, up}, {A, up}}, B, ctrl, {{C, down}, {A, up}}},
        {"ctrl, the only one", {{B, down}}, B, ctrl, {}},
        {"ctrl, an unsorted column", {{A, up}}, B, ctrl, {{A, up}}},
        {"ctrl and shift", {{A, up}, {B, up}}, B, ctrl | shift, {{A, up}}},
        {"alt counts as plain", {{A, up}, {B, up}}, A, Qt::AltModifier, {{A, up}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(sortKeysAfterClick(c.before, c.column, c.modifiers)), describe(c.after));
    }
}

} // namespace
