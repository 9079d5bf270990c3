#include "grid/widgets/GridTreeView.h"

#include "grid/widgets/FilterRow.h"
#include "grid/widgets/GridHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <vector>

namespace wtarvel {

namespace {

constexpr int indicatorColumnWidth = 12;

} // namespace

// The strip left of the header, the filter row and the rows: the current
// row's mark, level with its row.
class GridTreeView::IndicatorColumn : public QWidget {
  public:
    explicit IndicatorColumn(GridTreeView* view) : QWidget(view), view_(view) {
        setObjectName("indicator");
        setAccessibleName(tr("Indicator"));
    }

  protected:
    // A click beside a row makes that row current, in the current column.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        const int y = mapTo(view_, event->position().toPoint()).y() - view_->viewport()->y();
        const int column = view_->shownColumn(0);
        if (column < 0)
            return;
        const QHeaderView* header = view_->header();
        const QModelIndex at =
            view_->indexAt(QPoint(header->sectionViewportPosition(column) + 1, y));
        if (!at.isValid())
            return;
        const QModelIndex current = view_->currentIndex();
        view_->setFocus(Qt::MouseFocusReason);
        view_->setCurrentIndex(current.isValid() ? at.siblingAtColumn(current.column()) : at);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), view_->indicatorColor());
        const QRect band = view_->indicatorRowRect();
        if (band.isEmpty())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        const QPoint c = band.center();
        switch (view_->currentRowState()) {
        case RowState::Browse: {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 2, c.y() - 4);
            triangle.lineTo(c.x() + 3, c.y());
            triangle.lineTo(c.x() - 2, c.y() + 4);
            triangle.closeSubpath();
            painter.fillPath(triangle, Qt::black);
            break;
        }
        case RowState::Edit: // an I-beam: the row's text is being typed
            painter.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            painter.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
            break;
        case RowState::Insert: {
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(band, Qt::AlignCenter, QStringLiteral("*"));
            break;
        }
        }
    }

  private:
    GridTreeView* view_;
};

GridTreeView::GridTreeView(QWidget* parent) : QTreeView(parent), header_(new GridHeaderView(this)) {
    setHeader(header_);
    header_->setFirstSectionMovable(true); // every column moves, the first one too
    filterRow_ = new FilterRow(header_, this);
    indicator_ = new IndicatorColumn(this);

    setUniformRowHeights(true);
    setAllColumnsShowFocus(false); // the current cell is framed, not the row
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false); // the grid colours its rows itself
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The grid sorts on the header's sortRequested; turning the view's own
    // sorting off also turned the header's clicks off (its arrow stays off:
    // the header shows sort marks of its own).
    setSortingEnabled(false);
    header_->setSectionsClickable(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(this, &QTreeView::expanded, indicator_, qOverload<>(&QWidget::update));
    connect(this, &QTreeView::collapsed, indicator_, qOverload<>(&QWidget::update));
}

GridHeaderView* GridTreeView::gridHeader() const {
    return header_;
}

FilterRow* GridTreeView::filterRow() const {
    return filterRow_;
}

void GridTreeView::setCurrentRowState(RowState state) {
    rowState_ = state;
    indicator_->update();
}

GridTreeView::RowState GridTreeView::currentRowState() const {
    return rowState_;
}

void GridTreeView::setIndicatorColor(const QColor& color) {
    indicatorColor_ = color;
    indicator_->update();
}

int GridTreeView::indicatorWidth() {
    return indicatorColumnWidth;
}

int GridTreeView::heightForRows(int rows) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rowHeight = itemDelegate()->sizeHint(option, QModelIndex()).height();
    return header_->naturalHeight() + filterRow_->sizeHint().height() + rows * rowHeight +
           2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

int GridTreeView::shownColumn(int visual, int direction) const {
    for (; visual >= 0 && visual < header_->count(); visual += direction)
        if (!header_->isSectionHidden(header_->logicalIndex(visual)))
            return header_->logicalIndex(visual);
    return -1;
}

QModelIndex GridTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    // A group row spans the columns: the base opens and closes it.
    if (!current.isValid() || isFirstColumnSpanned(current.row(), current.parent()))
        return QTreeView::moveCursor(action, modifiers);
    const int visual = header_->visualIndex(current.column());
    int column = -1;
    switch (action) {
    case MoveLeft:
        column = shownColumn(visual - 1, -1);
        break;
    case MoveRight:
        column = shownColumn(visual + 1, +1);
        break;
    case MoveHome:
    case MoveEnd:
        if (modifiers & Qt::ControlModifier) // the first or last row, same column
            return QTreeView::moveCursor(action, modifiers);
        column = action == MoveHome ? shownColumn(0, +1) : shownColumn(header_->count() - 1, -1);
        break;
    default:
        return QTreeView::moveCursor(action, modifiers);
    }
    return column < 0 ? current : current.siblingAtColumn(column);
}

void GridTreeView::setEmptyText(const QString& text) {
    if (text == emptyText_)
        return;
    emptyText_ = text;
    viewport()->update();
}

// The empty text stands in the band of the first rows, across the rows'
// width, in the cells' font and colour.
void GridTreeView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (emptyText_.isEmpty() || !model() || model()->rowCount(rootIndex()) > 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rowHeight = itemDelegate()->sizeHint(option, QModelIndex()).height();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(0, 0, viewport()->width(), 2 * rowHeight),
                     Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

void GridTreeView::setGridLineColor(const QColor& color) {
    gridLineColor_ = color;
    viewport()->update();
}

void GridTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    drawGridLines(painter, option.rect, isFirstColumnSpanned(index.row(), index.parent()));
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent())
        return;
    const QRect cell = visualRect(current);
    if (cell.isEmpty())
        return;
    const bool selected = selectionModel()->isSelected(current);
    painter->save();
    painter->setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1,
                         Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->drawRect(cell.adjusted(1, 1, -2, -2));
    painter->restore();
}

// A line under the row and one right of each shown cell; a row spanned
// across the columns (a group row) has no lines between its cells.
void GridTreeView::drawGridLines(QPainter* painter, const QRect& row, bool spanned) const {
    int right = -1;
    std::vector<int> cellRights;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int column = header_->logicalIndex(visual);
        if (header_->isSectionHidden(column))
            continue;
        right = header_->sectionViewportPosition(column) + header_->sectionSize(column) - 1;
        cellRights.push_back(right);
    }
    if (right < 0)
        return;
    painter->save();
    painter->setPen(QPen(gridLineColor_, 1));
    painter->drawLine(row.left(), row.bottom(), right, row.bottom());
    if (spanned)
        cellRights = {right};
    for (const int x : cellRights)
        painter->drawLine(x, row.top(), x, row.bottom());
    painter->restore();
}

QRect GridTreeView::indicatorRowRect() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Any shown column gives the row's band; the current one may be hidden.
    QRect row = visualRect(current);
    for (int visual = 0; row.isEmpty() && visual < header_->count(); ++visual)
        row = visualRect(current.siblingAtColumn(header_->logicalIndex(visual)));
    if (row.isEmpty())
        return {};
    const int top = viewport()->y() - indicator_->y() + row.top();
    const QRect band(0, top, indicator_->width(), row.height());
    // Rows scrolled out of the viewport have no mark.
    const QRect rows(0, viewport()->y() - indicator_->y(), indicator_->width(),
                     viewport()->height());
    return band.intersects(rows) ? band.intersected(rows) : QRect();
}

void GridTreeView::updateGeometries() {
    // The margins resize the viewport, which comes back here: the outer call
    // places everything again until the viewport keeps its size (a scroll bar
    // that appears or goes shrinks it once more).
    if (placing_)
        return;
    placing_ = true;
    QSize placed = viewport()->size();
    for (int pass = 0; pass < 3; ++pass) {
        placeAroundRows();
        if (viewport()->size() == placed)
            break;
        placed = viewport()->size();
    }
    placing_ = false;
}

void GridTreeView::placeAroundRows() {
    const int filterHeight = filterRow_->sizeHint().height();
    // The base reserves the header's height as the top margin: it includes
    // the filter row, so the base's scroll ranges count with the right height.
    header_->reservedBelow_ = filterHeight;
    QTreeView::updateGeometries();

    const int headerHeight = header_->isHidden()
                                 ? 0
                                 : qMin(qMax(header_->minimumHeight(), header_->naturalHeight()),
                                        header_->maximumHeight());
    const int top = headerHeight + filterHeight;
    setViewportMargins(indicatorColumnWidth, top, 0, 0);
    const QRect rows = viewport()->geometry();
    header_->setGeometry(rows.left(), rows.top() - top, rows.width(), headerHeight);
    filterRow_->setGeometry(rows.left(), rows.top() - filterHeight, rows.width(), filterHeight);
    indicator_->setGeometry(rows.left() - indicatorColumnWidth, rows.top() - top,
                            indicatorColumnWidth, rows.height() + top);

    // The base measured the width before the indicator column took its share.
    if (horizontalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setPageStep(rows.width());
        bar->setRange(0, qMax(0, header_->length() - rows.width()));
    }
    filterRow_->placeEditors();
    indicator_->update();
}

void GridTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    indicator_->update();
}

void GridTreeView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    if (dx != 0)
        filterRow_->placeEditors();
    indicator_->update();
}

} // namespace wtarvel
