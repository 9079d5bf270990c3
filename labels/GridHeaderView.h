#pragma once

#include <QHeaderView>

class QMenu;
class QMimeData;

namespace wtarvel {

class GridTreeView;

// The column headers of the article grid: movable and resizable sections, a
// sort arrow, a filter button at the right end of every section, a context
// menu (group, ungroup) and a section that can be dragged out of the header
// (onto the group-by box) as well as moved within it.
class GridHeaderView : public QHeaderView {
    Q_OBJECT
  public:
    // The drag's MIME type; its data is the logical column as decimal text.
    static QString columnMimeType();
    // The data of a dragged column, and the column back from it (-1 for
    // data that is not a column).
    static QMimeData* createColumnMimeData(int logicalIndex);
    static int columnFromMimeData(const QMimeData* data);

    explicit GridHeaderView(QWidget* parent = nullptr);

    // The filter button of a section in viewport coordinates (empty for a
    // hidden section or one outside the header).
    QRect filterButtonRect(int logicalIndex) const;
    static int filterButtonWidth();

    // The context menu of a section (-1: outside the sections); the caller
    // owns it.
    QMenu* createContextMenu(int logicalIndex);

  signals:
    // The filter button of a section was pressed; globalPos: where a drop-down
    // belongs (the section's bottom-left corner on the screen).
    void filterButtonClicked(int logicalIndex, const QPoint& globalPos);
    // A plain click on a section (not on its filter button, not a move or a
    // resize): the grid sorts by it.
    void sortRequested(int logicalIndex);
    // The context menu's "Group by this column" and "Ungroup".
    void groupRequested(int logicalIndex);
    void ungroupRequested();

  protected:
    QSize sizeHint() const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The grid view keeps room under the header for its filter row.
    friend class GridTreeView;
    int naturalHeight() const;

    int filterButtonAt(const QPoint& pos) const;
    void releaseToBase(QMouseEvent* event);
    void startColumnDrag();

    int reservedBelow_ = 0;   // set by the grid view, added to sizeHint()
    bool ownPress_ = false;   // the rest of a press is ours (filter button, drag out)
    int pressedSection_ = -1; // a section press that may become a drag out
    QPoint pressPos_;
    bool clickIsSort_ = true;
    int indicatorSection_ = -1; // the sort arrow before the base handles a release
    Qt::SortOrder indicatorOrder_ = Qt::AscendingOrder;
};

} // namespace wtarvel
