#include "grid/widgets/GroupByBox.h"

#include "grid/widgets/GridHeaderView.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace wtarvel {

namespace {

// The group-by box look of the grid (4707838 in the style sheet, BBGGRR).
constexpr int boxHeight = 28;
constexpr int chipHeight = 18;
constexpr int chipPadding = 6;
constexpr int chipGap = 8;
constexpr int margin = 5;
constexpr int levelStep = 2; // each level a little lower, as a staircase

} // namespace

GroupByBox::GroupByBox(QWidget* parent) : QWidget(parent) {
    setFixedHeight(boxHeight);
    setAcceptDrops(true);
    setAccessibleName(tr("Group by box"));
    setToolTip(hintText());
}

QString GroupByBox::hintText() {
    return tr("Drag a column header here to group by that column");
}

QSize GroupByBox::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(hintText()) + 2 * margin, boxHeight);
}

void GroupByBox::setGrouping(const QList<QPair<int, QString>>& columns) {
    columns_ = columns;
    update();
}

QRect GroupByBox::chipRect(int level) const {
    if (level < 0 || level >= columns_.size())
        return {};
    const QFontMetrics metrics = fontMetrics();
    int left = margin;
    for (int i = 0; i < level; ++i)
        left += metrics.horizontalAdvance(columns_[i].second) + 2 * chipPadding + chipGap;
    const int width = metrics.horizontalAdvance(columns_[level].second) + 2 * chipPadding;
    const int top = (boxHeight - chipHeight) / 2 - levelStep + qMin(level, 2) * levelStep;
    return QRect(left, top, width, chipHeight);
}

int GroupByBox::insertionAt(qreal x) const {
    int place = 0;
    while (place < columns_.size() && chipRect(place).center().x() < x)
        ++place;
    return place;
}

int GroupByBox::levelAt(qreal x, int column) const {
    int level = insertionAt(x);
    // A chip moved to the right leaves its own place first.
    for (int i = 0; i < level; ++i) {
        if (columns_[i].first == column)
            return level - 1;
    }
    return level;
}

int GroupByBox::chipAt(const QPoint& pos) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (chipRect(i).contains(pos))
            return i;
    }
    return -1;
}

void GroupByBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (columns_.isEmpty()) {
        painter.setPen(Qt::gray);
        painter.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         hintText());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (int level = 0; level < columns_.size(); ++level) {
        const QRectF chip = QRectF(chipRect(level)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(palette().color(QPalette::Button));
        painter.drawRoundedRect(chip, 3, 3);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(chip, Qt::AlignCenter, columns_[level].second);
    }
    if (dropMarkX_ >= 0) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(dropMarkX_, 3, dropMarkX_, height() - 3);
    }
}

void GroupByBox::dragEnterEvent(QDragEnterEvent* event) {
    if (GridHeaderView::columnFromMimeData(event->mimeData()) < 0)
        return;
    event->acceptProposedAction();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent* event) {
    const int column = GridHeaderView::columnFromMimeData(event->mimeData());
    if (column < 0)
        return;
    event->acceptProposedAction();
    // The mark goes in the gap before the chip that the column would precede.
    const int level = insertionAt(event->position().x());
    const int markX =
        level < columns_.size()
            ? chipRect(level).left() - chipGap / 2
            : (columns_.isEmpty() ? margin : chipRect(level - 1).right() + chipGap / 2);
    if (markX != dropMarkX_) {
        dropMarkX_ = markX;
        update();
    }
}

void GroupByBox::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    dropMarkX_ = -1;
    update();
}

void GroupByBox::dropEvent(QDropEvent* event) {
    dropMarkX_ = -1;
    update();
    const int column = GridHeaderView::columnFromMimeData(event->mimeData());
    if (column < 0)
        return;
    event->acceptProposedAction();
    droppedHere_ = true;
    emit groupRequested(column, levelAt(event->position().x(), column));
}

void GroupByBox::mousePressEvent(QMouseEvent* event) {
    pressedChip_ = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : -1;
    pressPos_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void GroupByBox::mouseMoveEvent(QMouseEvent* event) {
    if (pressedChip_ >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int level = pressedChip_;
        pressedChip_ = -1;
        dragChip(level);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void GroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    pressedChip_ = -1;
    QWidget::mouseReleaseEvent(event);
}

void GroupByBox::dragChip(int level) {
    const int column = columns_[level].first;
    const QRect chip = chipRect(level);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(GridHeaderView::createColumnMimeData(column));
    drag->setPixmap(grab(chip));
    drag->setHotSpot(pressPos_ - chip.topLeft());
    droppedHere_ = false;
    drag->exec(Qt::MoveAction);
    if (drag)
        drag->deleteLater();
    // Dropped back on the box, the chip only changed its place (dropEvent);
    // let go anywhere else, the column is no longer grouped.
    if (!droppedHere_ && !rect().contains(mapFromGlobal(QCursor::pos())))
        emit ungroupRequested(column);
}

} // namespace wtarvel
