#pragma once

#include <QWidget>

namespace wtarvel {

// The box above a grid's headers that shows the columns the rows are grouped
// by, in order, and takes a column header dragged onto it to group by that
// column; a column dragged out of it is ungrouped. Empty, it says how. Its
// background is its palette's Window colour.
class GroupByBox : public QWidget {
    Q_OBJECT
  public:
    explicit GroupByBox(QWidget* parent = nullptr);

    // The captions of the grouping columns, in grouping order, with their
    // logical columns.
    void setGrouping(const QList<QPair<int, QString>>& columns);

    // Shown while no column is grouped.
    static QString hintText();

    // The chip of a grouping level (empty outside the levels).
    QRect chipRect(int level) const;

    QSize sizeHint() const override;

  signals:
    // A header of logical column `column` was dropped at grouping level
    // `level` (0 = first).
    void groupRequested(int column, int level);
    // A grouping column was dragged out of the box.
    void ungroupRequested(int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int chipAt(const QPoint& pos) const;
    // The place among all chips of a drop at x: the number of chips left of it.
    int insertionAt(qreal x) const;
    // The level a column dropped at x takes among the other grouping columns.
    int levelAt(qreal x, int column) const;
    void dragChip(int level);

    QList<QPair<int, QString>> columns_;
    int pressedChip_ = -1;
    QPoint pressPos_;
    int dropMarkX_ = -1;       // where a dragged column would go, -1 for none
    bool droppedHere_ = false; // a chip dragged from this box came back to it
};

} // namespace wtarvel
