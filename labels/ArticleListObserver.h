#pragma once

#include "base/CellText.h"

namespace wtarvel {

// What an ArticleList tells of its changes, as they happen. Between
// rowsAboutToBeReset() and rowsReset() the rows are being made anew and
// nothing else is told; the list is read again afterwards. The rest come
// after the change that caused them, once per operation of the list.
class ArticleListObserver {
  public:
    virtual ~ArticleListObserver() = default;

    // The view's rows are made anew: filtered, sorted, grouped, loaded,
    // inserted into or deleted from.
    virtual void rowsAboutToBeReset() = 0;
    virtual void rowsReset() = 0;
    // Rows arriving in a load, shown after the view's rows (which it then
    // has count more of, from the view row first on).
    virtual void rowsAboutToBeAppended(int first, int count) = 0;
    virtual void rowsAppended() = 0;
    // A record's values changed (edited, posted, cancelled) in place.
    virtual void recordChanged(RecordId record) = 0;
    // The current row may show something else: another record or group, or
    // rows made anew.
    virtual void currentRowChanged() = 0;
    // The record being edited, or its state (browse, edit, insert), changed.
    virtual void editStateChanged() = 0;
    // A group expanded or collapsed; -1: every group.
    virtual void groupsExpansionChanged(int group) = 0;
    // So many records have arrived in a load.
    virtual void loadProgress(RecordId records) = 0;
};

} // namespace wtarvel
