#pragma once

#include <QTreeView>

namespace wtarvel {

class FilterRow;
class GridHeaderView;

// A grid's rows: a tree view (group rows hold their rows) with a
// GridHeaderView, the filter row between the header and the rows, and an
// indicator column at the left edge that marks the current row and whether
// it is being edited or inserted. The current row is selected as a whole;
// inside it the current cell keeps a frame, also while another widget has
// the keyboard. Left and Right move cell by cell in the order shown, Home
// and End to the row's first and last cell, Ctrl+Home and Ctrl+End to the
// first and last row; Up, Down, Page Up and Page Down keep the column. Grid
// lines separate the cells; a click in the indicator column makes its row
// current.
class GridTreeView : public QTreeView {
    Q_OBJECT
  public:
    enum class RowState { Browse, Edit, Insert };

    explicit GridTreeView(QWidget* parent = nullptr);

    GridHeaderView* gridHeader() const;
    FilterRow* filterRow() const;
    // The mark of the current row in the indicator column.
    void setCurrentRowState(RowState state);
    RowState currentRowState() const;
    // The indicator column's background.
    void setIndicatorColor(const QColor& color);
    QColor indicatorColor() const { return indicatorColor_; }
    // The lines between the cells, across and down.
    void setGridLineColor(const QColor& color);
    // The indicator column's width in pixels.
    static int indicatorWidth();
    // The view's height that shows this many rows, with room for the
    // horizontal scroll bar.
    int heightForRows(int rows) const;
    // The logical column of the nearest shown column from a visual position
    // on, stepping by direction (+1 or -1); -1 when there is none.
    int shownColumn(int visual, int direction = +1) const;
    // A text shown where the rows would be while there are none; empty:
    // nothing shown.
    void setEmptyText(const QString& text);
    QString emptyText() const { return emptyText_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    class IndicatorColumn;

    // The current row's band in the indicator column's coordinates (empty
    // without a visible current row).
    QRect indicatorRowRect() const;
    void drawGridLines(QPainter* painter, const QRect& row, bool spanned) const;
    // The base's layout, then the filter row and the indicator column taken
    // out of the rows' area.
    void placeAroundRows();

    GridHeaderView* header_;
    FilterRow* filterRow_;
    IndicatorColumn* indicator_;
    QColor indicatorColor_ = Qt::lightGray;
    QColor gridLineColor_ = Qt::gray;
    RowState rowState_ = RowState::Browse;
    QString emptyText_;
    bool placing_ = false; // inside updateGeometries()
};

} // namespace wtarvel
