#include "labels/GridTreeView.h"

#include "labels/FilterRow.h"
#include "labels/GridHeaderView.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace wtarvel {

namespace {

constexpr int indicatorColumnWidth = 12;

} // namespace

// The strip left of the header, the filter row and the rows: the current
// row's mark, level with its row.
class GridTreeView::IndicatorColumn : public QWidget {
  public:
    explicit IndicatorColumn(GridTreeView* view) : QWidget(view), m_view(view) {
        setObjectName("indicator");
        setAccessibleName(tr("Indicator"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_view->indicatorColor());
        const QRect band = m_view->indicatorRowRect();
        if (band.isEmpty())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        const QPoint c = band.center();
        switch (m_view->currentRowState()) {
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
    GridTreeView* m_view;
};

GridTreeView::GridTreeView(QWidget* parent)
    : QTreeView(parent), m_header(new GridHeaderView(this)) {
    setHeader(m_header);
    m_header->setFirstSectionMovable(true); // every column moves, the first one too
    m_filterRow = new FilterRow(m_header, this);
    m_indicator = new IndicatorColumn(this);

    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false); // the grid colours its rows itself
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The grid sorts on the header's sortRequested; turning the view's own
    // sorting off also turned the header's clicks and arrow off.
    setSortingEnabled(false);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(this, &QTreeView::expanded, m_indicator, qOverload<>(&QWidget::update));
    connect(this, &QTreeView::collapsed, m_indicator, qOverload<>(&QWidget::update));
}

GridHeaderView* GridTreeView::gridHeader() const {
    return m_header;
}

FilterRow* GridTreeView::filterRow() const {
    return m_filterRow;
}

void GridTreeView::setCurrentRowState(RowState state) {
    m_rowState = state;
    m_indicator->update();
}

GridTreeView::RowState GridTreeView::currentRowState() const {
    return m_rowState;
}

void GridTreeView::setIndicatorColor(const QColor& color) {
    m_indicatorColor = color;
    m_indicator->update();
}

int GridTreeView::indicatorWidth() {
    return indicatorColumnWidth;
}

QRect GridTreeView::indicatorRowRect() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Any shown column gives the row's band; the current one may be hidden.
    QRect row = visualRect(current);
    for (int visual = 0; row.isEmpty() && visual < m_header->count(); ++visual)
        row = visualRect(current.siblingAtColumn(m_header->logicalIndex(visual)));
    if (row.isEmpty())
        return {};
    const int top = viewport()->y() - m_indicator->y() + row.top();
    const QRect band(0, top, m_indicator->width(), row.height());
    // Rows scrolled out of the viewport have no mark.
    const QRect rows(0, viewport()->y() - m_indicator->y(), m_indicator->width(),
                     viewport()->height());
    return band.intersects(rows) ? band.intersected(rows) : QRect();
}

void GridTreeView::updateGeometries() {
    // The margins resize the viewport, which comes back here: the outer call
    // places everything again until the viewport keeps its size (a scroll bar
    // that appears or goes shrinks it once more).
    if (m_placing)
        return;
    m_placing = true;
    QSize placed = viewport()->size();
    for (int pass = 0; pass < 3; ++pass) {
        placeAroundRows();
        if (viewport()->size() == placed)
            break;
        placed = viewport()->size();
    }
    m_placing = false;
}

void GridTreeView::placeAroundRows() {
    const int filterHeight = m_filterRow->sizeHint().height();
    // The base reserves the header's height as the top margin: it includes
    // the filter row, so the base's scroll ranges count with the right height.
    m_header->m_reservedBelow = filterHeight;
    QTreeView::updateGeometries();

    const int headerHeight = m_header->isHidden()
                                 ? 0
                                 : qMin(qMax(m_header->minimumHeight(), m_header->naturalHeight()),
                                        m_header->maximumHeight());
    const int top = headerHeight + filterHeight;
    setViewportMargins(indicatorColumnWidth, top, 0, 0);
    const QRect rows = viewport()->geometry();
    m_header->setGeometry(rows.left(), rows.top() - top, rows.width(), headerHeight);
    m_filterRow->setGeometry(rows.left(), rows.top() - filterHeight, rows.width(), filterHeight);
    m_indicator->setGeometry(rows.left() - indicatorColumnWidth, rows.top() - top,
                             indicatorColumnWidth, rows.height() + top);

    // The base measured the width before the indicator column took its share.
    if (horizontalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setPageStep(rows.width());
        bar->setRange(0, qMax(0, m_header->length() - rows.width()));
    }
    m_filterRow->placeEditors();
    m_indicator->update();
}

void GridTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    m_indicator->update();
}

void GridTreeView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    if (dx != 0)
        m_filterRow->placeEditors();
    m_indicator->update();
}

} // namespace wtarvel
