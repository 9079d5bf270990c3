#include "labels/GridHeaderView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionHeader>

namespace wtarvel {

namespace {

constexpr int buttonWidth = 14;

} // namespace

QString GridHeaderView::columnMimeType() {
    return QStringLiteral("application/x-wtarvel-grid-column");
}

QMimeData* GridHeaderView::createColumnMimeData(int logicalIndex) {
    auto* data = new QMimeData;
    data->setData(columnMimeType(), QByteArray::number(logicalIndex));
    return data;
}

int GridHeaderView::columnFromMimeData(const QMimeData* data) {
    if (!data || !data->hasFormat(columnMimeType()))
        return -1;
    bool ok = false;
    const int column = data->data(columnMimeType()).toInt(&ok);
    return ok && column >= 0 ? column : -1;
}

GridHeaderView::GridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSectionResizeMode(QHeaderView::Interactive);
    // The base flips the sort arrow on a click before it reports it; the grid
    // decides the sort instead, so the arrow goes back first.
    connect(this, &QHeaderView::sectionClicked, this, [this](int logicalIndex) {
        setSortIndicator(indicatorSection_, indicatorOrder_);
        if (clickIsSort_)
            emit sortRequested(logicalIndex);
    });
}

int GridHeaderView::filterButtonWidth() {
    return buttonWidth;
}

QRect GridHeaderView::filterButtonRect(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    // Left of the resize grip, so that the section's right edge still resizes.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int size = sectionSize(logicalIndex);
    const int width = qMin(buttonWidth, qMax(0, size - grip));
    const int right = sectionViewportPosition(logicalIndex) + size - grip;
    return QRect(right - width, 0, width, viewport()->height());
}

int GridHeaderView::naturalHeight() const {
    return QHeaderView::sizeHint().height();
}

QSize GridHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.rheight() += reservedBelow_;
    return size;
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += buttonWidth; // fitting a column to its caption keeps the button clear
    return size;
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The caption and the sort arrow stay left of the button.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int strip = qMin(rect.width(), buttonWidth + grip);
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, -strip, 0), logicalIndex);
    if (strip <= 0)
        return;

    painter->save();
    painter->setClipRect(rect); // the base's painting leaves a clip to its narrower rect
    QStyleOptionHeader section;
    initStyleOption(&section);
    section.rect = QRect(rect.right() - strip + 1, rect.top(), strip, rect.height());
    section.state |= QStyle::State_Raised;
    if (isEnabled())
        section.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    const int side = qMin(8, buttonWidth - 4);
    arrow.rect = QRect(0, 0, side, side);
    arrow.rect.moveCenter(
        QRect(section.rect.left(), rect.top(), strip - grip, rect.height()).center());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
    painter->restore();
}

int GridHeaderView::filterButtonAt(const QPoint& pos) const {
    const int logicalIndex = logicalIndexAt(pos);
    return filterButtonRect(logicalIndex).contains(pos) ? logicalIndex : -1;
}

void GridHeaderView::mousePressEvent(QMouseEvent* event) {
    pressedSection_ = -1;
    ownPress_ = false;
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int button = filterButtonAt(pos);
        if (button >= 0) {
            // The button neither sorts nor starts a move: the base never sees it.
            ownPress_ = true;
            event->accept();
            const QPoint corner(sectionViewportPosition(button), viewport()->height());
            emit filterButtonClicked(button, viewport()->mapToGlobal(corner));
            return;
        }
        pressedSection_ = logicalIndexAt(pos);
        pressPos_ = pos;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent* event) {
    if (ownPress_) {
        event->accept();
        return;
    }
    if (pressedSection_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const int y = qRound(event->position().y());
        const int outside = y < 0 ? -y : y - viewport()->height();
        if (outside > QApplication::startDragDistance()) {
            event->accept();
            startColumnDrag();
            return;
        }
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    pressedSection_ = -1;
    if (ownPress_) {
        ownPress_ = false;
        event->accept();
        return;
    }
    releaseToBase(event);
}

void GridHeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && filterButtonAt(event->position().toPoint()) >= 0) {
        ownPress_ = true; // its release is the button's too
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void GridHeaderView::releaseToBase(QMouseEvent* event) {
    indicatorSection_ = sortIndicatorSection();
    indicatorOrder_ = sortIndicatorOrder();
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::startColumnDrag() {
    const int logicalIndex = pressedSection_;
    pressedSection_ = -1;

    // The base ends its press where it began: a move it may have started
    // comes to nothing, and the click it then sees is not a sort.
    QMouseEvent back(QEvent::MouseMove, pressPos_, viewport()->mapToGlobal(pressPos_), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QHeaderView::mouseMoveEvent(&back);
    QMouseEvent release(QEvent::MouseButtonRelease, pressPos_, viewport()->mapToGlobal(pressPos_),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    clickIsSort_ = false;
    releaseToBase(&release);
    clickIsSort_ = true;

    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(createColumnMimeData(logicalIndex));
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                        viewport()->height());
    drag->setPixmap(viewport()->grab(section));
    drag->setHotSpot(pressPos_ - section.topLeft());
    drag->exec(Qt::MoveAction);
    if (drag)
        drag->deleteLater();
    // A release still to come ends the drag, not a click.
    ownPress_ = QGuiApplication::mouseButtons() & Qt::LeftButton;
}

QMenu* GridHeaderView::createContextMenu(int logicalIndex) {
    auto* menu = new QMenu(this);
    QAction* group = menu->addAction(tr("Group by this column"));
    group->setEnabled(logicalIndex >= 0 && logicalIndex < count());
    connect(group, &QAction::triggered, this,
            [this, logicalIndex] { emit groupRequested(logicalIndex); });
    QAction* ungroup = menu->addAction(tr("Ungroup"));
    connect(ungroup, &QAction::triggered, this, &GridHeaderView::ungroupRequested);
    return menu;
}

void GridHeaderView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(logicalIndexAt(event->pos()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace wtarvel
