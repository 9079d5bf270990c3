#pragma once

#include "labels/ArticleItemModel.h"
#include "labels/ArticleList.h"
#include "labels/RecordNavigator.h"

#include <QWidget>
#include <optional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace wtarvel {

class Connection;
class GridStyleSheet;
class GridTreeView;
class GroupByBox;

// The article labels window: the article list in a grid that filters,
// sorts, groups and edits in place, and the label text of the current
// article in a text box below it. Every posted change is written to the
// company database at once. Closing hides it; rows, filter, sorting,
// grouping and the current row stay for the next showing.
class TfrmEticheteArticole : public QWidget {
    Q_OBJECT
  public:
    // The list reads and writes through conTez; the grid takes its looks
    // from the style sheet.
    TfrmEticheteArticole(Connection& conTez, const GridStyleSheet& gridStyleSheet,
                         QWidget* parent = nullptr);

    ArticleList& articleList() { return m_list; }
    ArticleItemModel& model() { return m_model; }

    QLabel* Label1;
    QPushButton* ButtonCauta;
    QPushButton* ButtonExportExcel;
    QLabel* Label6;
    QLabel* LabelPathSave;
    QWidget* gridArticole; // group-by box, rows, navigator
    GroupByBox* gridArticoleGroupBy;
    GridTreeView* gridArticoleView;
    RecordNavigator* gridArticoleNavigator;
    QLabel* Label2;
    QPlainTextEdit* memoCategorie;

    // Cauta: loads the list, or posts a pending change and loads it again.
    void ButtonCautaClick();
    // Posts a pending change (the program does so before it ends).
    void postPendingChange();
    // The rows' context menu for the current column (the caller owns it):
    // sorting, grouping, expanding and collapsing the groups.
    QMenu* createRowsMenu();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void buildGrid(const GridStyleSheet& gridStyleSheet);
    void connectGrid();
    void placeControls();

    // The grid follows the list's current row and state, and the other way.
    void showCurrentRow();
    void showRowState();
    void viewCurrentChanged(const QModelIndex& current);
    void memoEdited();
    void navigatorClicked(RecordNavigator::Button button);
    void moveToRow(int viewRow);
    void moveToNextCell();
    void finishCellEditing(bool commit);
    void showFilterValues(int column, const QPoint& at);
    void setFilterText(int column, const QString& text);
    void sortBy(int column);
    void sortBy(int column, bool descending);
    void setGrouping(std::vector<int> columns);
    void groupBy(int column, int level);
    void ungroup(int column);
    void showGrouping();
    void syncExpanded(const QModelIndex& index, bool expanded);
    void deleteCurrent();
    int rowsPerPage() const;

    ArticleList m_list;
    ArticleItemModel m_model;
    std::optional<RecordId> m_bookmark;
    // Set while the grid is changed from here, so that its signals are not
    // taken for the operator's.
    bool m_syncing = false;
};

} // namespace wtarvel
