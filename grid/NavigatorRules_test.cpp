#include "grid/NavigatorRules.h"

#include <gtest/gtest.h>
#include <set>

using namespace wtarvel;
using Button = NavigatorButton;

namespace {

std::set<Button> enabledIn(const NavigatorState& state) {
    std::set<Button> enabled;
    for (int button = 0; button <= int(Button::Filter); ++button)
        if (canPress(Button(button), state))
            enabled.insert(Button(button));
    return enabled;
}

} // namespace

TEST(NavigatorRules, WhatCanBePressedFollowsTheRowAndTheEditState) {
    const std::set<Button> always = {Button::Refresh, Button::Filter};
    const auto with = [&](std::set<Button> buttons) {
        buttons.insert(always.begin(), always.end());
        return buttons;
    };
    const std::set<Button> back = {Button::First, Button::PriorPage, Button::Prior};
    const std::set<Button> on = {Button::Next, Button::NextPage, Button::Last};
    const auto both = [](std::set<Button> a, const std::set<Button>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        NavigatorState state;
        std::set<Button> enabled;
    } cases[] = {
        {"before Cauta", {}, with({})},
        {"no rows", {.currentRow = -1, .rowCount = 0, .listOpen = true}, with({Button::Insert})},
        {"first of three",
         {.currentRow = 0, .rowCount = 3, .listOpen = true, .onRecord = true},
         with(both(on, {Button::Insert, Button::Delete, Button::Edit, Button::SaveBookmark}))},
        {"middle, bookmark listed",
         {.currentRow = 1,
          .rowCount = 3,
          .listOpen = true,
          .onRecord = true,
          .bookmarkListed = true},
         with(both(both(back, on), {Button::Insert, Button::Delete, Button::Edit,
                                    Button::SaveBookmark, Button::GotoBookmark}))},
        {"last, being edited",
         {.currentRow = 2,
          .rowCount = 3,
          .listOpen = true,
          .onRecord = true,
          .pendingChange = true,
          .editingCurrent = true},
         with(both(back, {Button::Insert, Button::Delete, Button::Post, Button::Cancel,
                          Button::SaveBookmark}))},
        {"a group row while another row waits to be posted",
         {.currentRow = 0, .rowCount = 1, .listOpen = true, .pendingChange = true},
         with({Button::Insert, Button::Post, Button::Cancel})},
        {"while the rows arrive",
         {.currentRow = 1,
          .rowCount = 3,
          .listOpen = true,
          .onRecord = true,
          .bookmarkListed = true,
          .loading = true},
         both(both(back, on), {Button::Refresh, Button::Filter})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enabledIn(c.state), c.enabled) << c.name;
}
