#pragma once

#include "grid/GridViewEngine.h"
#include "grid/NavigatorRules.h"

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QPoint;
class QWidget;

namespace wtarvel {

class GridItemModel;
class GridTreeView;
class GroupByBox;
class RecordNavigator;

// Keeps a grid's widgets in step with its model, from the model's signals,
// and turns what the operator does in them into the model's operations:
// - the rows follow the model's current row, and the model the rows';
// - the header shows the model's sort (GridHeaderRole) and asks for a sort
//   by its clicks (Shift adds a key, Ctrl takes one out), the group-by box
//   shows the grouping and groups by what is dropped on it, grouped columns
//   leave the header and group rows open and close as the model has them;
// - a filter button lists its column's values and named conditions, and the
//   one picked becomes the column's filter;
// - a column's menu (on its header, or on the rows for the current cell's
//   column) sorts, groups, ungroups, expands and collapses;
// - the navigator moves through the rows, edits the current cell, keeps a
//   bookmark and takes the keyboard to the filter row; its panel shows the
//   position, or the records counted while they load ("Se incarca… N"),
//   or that the last load was cancelled ("Incarcare anulata: " before the
//   position) until the next one starts, or "Se salveaza…" while a change
//   is being written;
// - on the rows, Enter moves to the next cell (or opens or closes a group
//   row), Escape cancels a load, Ctrl+C copies the current cell,
//   Ctrl+Shift+C the current row (its shown columns in the order shown, as
//   a line of tab-separated fields) and Ctrl+V pastes into the current
//   cell's editor.
// Insert, Delete, Post, Cancel and Refresh are the records' owner's:
// actionRequested() asks for them, from their buttons and keys (Insert,
// Ctrl+Delete, Escape on the rows) when they could be pressed. While a load
// runs, the header and the group-by box wait.
class GridBinder : public QObject {
    Q_OBJECT
  public:
    struct Widgets {
        // The box that holds the others; the navigator's keys work inside it.
        QWidget* grid;
        GroupByBox* groupBy;
        GridTreeView* view;
        RecordNavigator* navigator;
    };
    // Runs one handler of the operator's doing; an error it throws goes to
    // the program's error display.
    using Handler = std::function<void(const std::function<void()>&)>;

    // The view is given the model.
    GridBinder(GridItemModel& model, const Widgets& widgets, Handler runHandler,
               QObject* parent = nullptr);

    // Shown where the rows would be while the filter hides every record of
    // the records loaded (empty: nothing).
    void setNoMatchText(const QString& text);
    // Ends a cell editor: its text goes to the record (commit) or is dropped.
    void finishCellEditing(bool commit);
    // Stops a load, the panel saying so.
    void cancelLoad();
    // The next cell in the order shown; past the last column the first cell
    // of the next row.
    void moveToNextCell();

  signals:
    void actionRequested(NavigatorButton button);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void connectWidgets();
    // Whether the view's index shows the model's current row already.
    bool showsCurrentRow(const QModelIndex& index) const;
    void showCurrentRow();
    void viewCurrentChanged(const QModelIndex& current);
    void showRowState();
    void showLoading();
    void showSort();
    // After the rows were made anew, or groups expanded or collapsed.
    void showGrouping();
    void showExpansion(const QModelIndex& group);
    void syncExpanded(const QModelIndex& index, bool expanded);
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys);
    void setGrouping(std::vector<int> columns);
    void showColumnMenu(int column, const QPoint& at);
    void showFilterValues(int column, const QPoint& at);
    void navigatorClicked(NavigatorButton button);
    void moveToRow(int viewRow);
    int rowsPerPage() const;
    void enterPressed();
    // The clipboard keys on the rows; false for other keys.
    bool clipboardKey(const QKeyEvent& event);

    GridItemModel& model_;
    Widgets widgets_;
    Handler run_;
    QString noMatchText_;
    std::optional<RecordId> bookmark_;
    // The last load was stopped before its end, and none started since.
    bool loadCancelled_ = false;
    // The current cell's column, kept while the rows are made anew.
    int currentColumn_ = 0;
};

} // namespace wtarvel
