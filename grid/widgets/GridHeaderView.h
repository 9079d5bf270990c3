#pragma once

#include <QHeaderView>

class QMimeData;

namespace wtarvel {

class GridTreeView;

// The column headers of a grid: movable and resizable sections, a
// filter button at the right end of every section, a sort mark left of it on
// every sorted section, and a section that can be dragged out of the header
// (onto the group-by box) as well as moved within it. The header shows the
// sort it is given; clicks and the context menu only ask for one. Where the
// button would leave too little room for the caption (a narrow column), it
// shows only while the pointer is over its section or while its column is
// filtered (a filter value in the model's FilterTextRole), and the caption
// has the whole section otherwise.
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
    // hidden section, one outside the header, or while the button is not
    // shown).
    QRect filterButtonRect(int logicalIndex) const;
    static int filterButtonWidth();
    // Where a section's caption is drawn, in viewport coordinates, as things
    // stand (button shown or not, sort mark); empty for a hidden section.
    QRect captionRect(int logicalIndex) const;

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
    bool viewportEvent(QEvent* event) override;

  private:
    // The grid view keeps room under the header for its filter row.
    friend class GridTreeView;
    int naturalHeight() const;

    int filterButtonAt(const QPoint& pos) const;
    void setHoveredSection(int logicalIndex);
    // Right to left in a section: the resize grip and the filter button (the
    // strip, none while the button is not shown), the sort mark, the caption.
    int buttonStrip(int sectionWidth) const;
    int stripOf(const QRect& section, int logicalIndex) const;
    bool isFiltered(int logicalIndex) const;
    QRect sortMarkIn(const QRect& section, int logicalIndex, int strip) const;
    // The label's place in a section with a strip of this width at its
    // right, and the caption's: the label's left of a sort mark.
    QRect labelIn(const QRect& section, int logicalIndex, int strip) const;
    QRect captionIn(const QRect& section, int logicalIndex, int strip) const;
    int captionWidth(int logicalIndex) const;
    QFont boldFont() const;
    // A shown section in viewport coordinates (null for a hidden one).
    QRect sectionRect(int logicalIndex) const;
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
    int hoveredSection_ = -1; // under the pointer
};

} // namespace wtarvel
