#pragma once

#include <QHeaderView>

class QMimeData;

namespace wtarvel {

class GridTreeView;

// The column headers of the article grid: movable and resizable sections, a
// filter button at the right end of every section, a sort mark left of it on
// every sorted section, and a section that can be dragged out of the header
// (onto the group-by box) as well as moved within it. The header shows the
// sort it is given; clicks and the context menu only ask for one.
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

    // The sort shown, key by key: every sorted section shows an up (ascending)
    // or down (descending) triangle in the captions' colour, followed by its
    // place among the keys when there are several.
    using SortColumns = QList<QPair<int, Qt::SortOrder>>;
    void setSortColumns(const SortColumns& columns);
    const SortColumns& sortColumns() const { return sortColumns_; }
    // The sort mark of a section in viewport coordinates (empty for a section
    // that is not sorted, hidden or outside the header).
    QRect sortMarkRect(int logicalIndex) const;

  signals:
    // The filter button of a section was pressed; globalPos: where a drop-down
    // belongs (the section's bottom-left corner on the screen).
    void filterButtonClicked(int logicalIndex, const QPoint& globalPos);
    // A click on a section (not on its filter button, not a move or a
    // resize), with the keys held: the grid sorts by it.
    void sortRequested(int logicalIndex, Qt::KeyboardModifiers modifiers);
    // The context menu was asked for over a section (-1: outside the
    // sections), at globalPos on the screen.
    void contextMenuRequested(int logicalIndex, const QPoint& globalPos);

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
    // Right to left in a section: the resize grip and the filter button (the
    // strip), the sort mark, the caption.
    int buttonStrip(int sectionWidth) const;
    QRect sortMarkIn(const QRect& section, int logicalIndex) const;
    QString sortMarkText(int logicalIndex) const;
    int sortMarkWidth(const QString& text) const;
    void releaseToBase(QMouseEvent* event);
    void startColumnDrag();

    int reservedBelow_ = 0;   // set by the grid view, added to sizeHint()
    bool ownPress_ = false;   // the rest of a press is ours (filter button, drag out)
    int pressedSection_ = -1; // a section press that may become a drag out
    QPoint pressPos_;
    bool clickIsSort_ = true;
    Qt::KeyboardModifiers clickModifiers_; // held at the release the base takes for a click
    SortColumns sortColumns_;
};

} // namespace wtarvel
