#include "labels/GroupByBox.h"

#include "labels/GridHeaderView.h"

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
// Applied for the first two steps only; chipRect caps it so that deeper chips stay inside the box.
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
    m_columns = columns;
    update();
}

QRect GroupByBox::chipRect(int level) const {
    if (level < 0 || level >= m_columns.size())
        return {};
    const QFontMetrics metrics = fontMetrics();
    int left = margin;
    for (int i = 0; i < level; ++i)
        left += metrics.horizontalAdvance(m_columns[i].second) + 2 * chipPadding + chipGap;
    const int width = metrics.horizontalAdvance(m_columns[level].second) + 2 * chipPadding;
    const int top = (boxHeight - chipHeight) / 2 - levelStep + qMin(level, 2) * levelStep;
    return QRect(left, top, width, chipHeight);
}

int GroupByBox::insertionAt(qreal x) const {
    int place = 0;
    while (place < m_columns.size() && chipRect(place).center().x() < x)
        ++place;
    return place;
}

int GroupByBox::levelAt(qreal x, int column) const {
    int level = insertionAt(x);
    // A chip moved to the right leaves its own place first.
    for (int i = 0; i < level; ++i) {
        if (m_columns[i].first == column)
            return level - 1;
    }
    return level;
}

int GroupByBox::chipAt(const QPoint& pos) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (chipRect(i).contains(pos))
            return i;
    }
    return -1;
}

void GroupByBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_columns.isEmpty()) {
        painter.setPen(Qt::gray);
        painter.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         hintText());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (int level = 0; level < m_columns.size(); ++level) {
        const QRectF chip = QRectF(chipRect(level)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(palette().color(QPalette::Button));
        painter.drawRoundedRect(chip, 3, 3);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(chip, Qt::AlignCenter, m_columns[level].second);
    }
    if (m_dropMarkX >= 0) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(m_dropMarkX, 3, m_dropMarkX, height() - 3);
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
        level < m_columns.size()
            ? chipRect(level).left() - chipGap / 2
            : (m_columns.isEmpty() ? margin : chipRect(level - 1).right() + chipGap / 2);
    if (markX != m_dropMarkX) {
        m_dropMarkX = markX;
        update();
    }
}

void GroupByBox::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    m_dropMarkX = -1;
    update();
}

void GroupByBox::dropEvent(QDropEvent* event) {
    m_dropMarkX = -1;
    update();
    const int column = GridHeaderView::columnFromMimeData(event->mimeData());
    if (column < 0)
        return;
    event->acceptProposedAction();
    m_droppedHere = true;
    emit groupRequested(column, levelAt(event->position().x(), column));
}

void GroupByBox::mousePressEvent(QMouseEvent* event) {
    m_pressedChip = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void GroupByBox::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedChip >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int level = m_pressedChip;
        m_pressedChip = -1;
        dragChip(level);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void GroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    m_pressedChip = -1;
    QWidget::mouseReleaseEvent(event);
}

void GroupByBox::dragChip(int level) {
    const int column = m_columns[level].first;
    const QRect chip = chipRect(level);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(GridHeaderView::createColumnMimeData(column));
    drag->setPixmap(grab(chip));
    drag->setHotSpot(m_pressPos - chip.topLeft());
    m_droppedHere = false;
    drag->exec(Qt::MoveAction);
    if (drag)
        drag->deleteLater();
    // Dropped back on the box, the chip only changed its place (dropEvent);
    // let go anywhere else, the column is no longer grouped.
    if (!m_droppedHere && !rect().contains(mapFromGlobal(QCursor::pos())))
        emit ungroupRequested(column);
}

} // namespace wtarvel
