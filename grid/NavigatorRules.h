#pragma once

namespace wtarvel {

// The buttons of the record navigator under the grid's rows.
enum class NavigatorButton {
    First,
    PriorPage,
    Prior,
    Next,
    NextPage,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
    SaveBookmark,
    GotoBookmark,
    Filter,
};

// What the navigator's buttons look at.
struct NavigatorState {
    int currentRow = -1; // in the view; -1 for none
    int rowCount = 0;
    bool listOpen = false;       // Cauta has run
    bool onRecord = false;       // the current row is a data row, not a group row
    bool pendingChange = false;  // an edit or insert not yet posted
    bool editingCurrent = false; // ... and it is the current row's
    bool bookmarkListed = false; // a bookmark is set and its record still listed
    bool loading = false;        // Cauta is fetching the rows
};

// Whether a button can be pressed: moving needs a row to move to, Insert an
// open list, Delete and Save Bookmark a data row, Edit a data row not being
// edited already, Post and Cancel a pending change, Go to Bookmark a
// bookmark still listed. Refresh and Filter always can. While the rows are
// being fetched only moving, Refresh (which starts the fetch again) and
// Filter can.
bool canPress(NavigatorButton button, const NavigatorState& state);

} // namespace wtarvel
