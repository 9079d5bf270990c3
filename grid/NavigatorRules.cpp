#include "grid/NavigatorRules.h"

namespace wtarvel {

bool canPress(NavigatorButton button, const NavigatorState& state) {
    using Button = NavigatorButton;
    if (state.loading && button >= Button::Insert && button != Button::Refresh &&
        button != Button::Filter)
        return false;
    switch (button) {
    case Button::First:
    case Button::PriorPage:
    case Button::Prior:
        return state.currentRow > 0;
    case Button::Next:
    case Button::NextPage:
    case Button::Last:
        return state.currentRow >= 0 && state.currentRow < state.rowCount - 1;
    case Button::Insert:
        return state.listOpen;
    case Button::Delete:
    case Button::SaveBookmark:
        return state.onRecord;
    case Button::Edit:
        return state.onRecord && !state.editingCurrent;
    case Button::Post:
    case Button::Cancel:
        return state.pendingChange;
    case Button::GotoBookmark:
        return state.bookmarkListed;
    case Button::Refresh:
    case Button::Filter:
        return true;
    }
    return false;
}

} // namespace wtarvel
