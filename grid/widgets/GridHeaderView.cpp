#include "grid/widgets/GridHeaderView.h"

#include "grid/widgets/GridHeaderRoles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionHeader>

namespace wtarvel {

namespace {

constexpr int buttonWidth = 14;
constexpr int sortMarkPadding = 2; // either side of the sort mark's text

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
    // The style's own arrow knows one sorted section only and does not show
    // on every header look: the sort marks take its place.
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
    viewport()->setMouseTracking(true); // a narrow section's button shows under the pointer
    connect(this, &QHeaderView::sectionClicked, this, [this](int logicalIndex) {
        if (clickIsSort_)
            emit sortRequested(logicalIndex, clickModifiers_);
    });
}

int GridHeaderView::filterButtonWidth() {
    return buttonWidth;
}

QRect GridHeaderView::sectionRect(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                 viewport()->height());
}

QRect GridHeaderView::filterButtonRect(int logicalIndex) const {
    const QRect section = sectionRect(logicalIndex);
    if (section.isNull() || stripOf(section, logicalIndex) == 0)
        return {};
    // Left of the resize grip, so that the section's right edge still resizes.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int width = qMin(buttonWidth, qMax(0, section.width() - grip));
    const int right = section.left() + section.width() - grip;
    return QRect(right - width, 0, width, viewport()->height());
}

QRect GridHeaderView::captionRect(int logicalIndex) const {
    const QRect section = sectionRect(logicalIndex);
    if (section.isNull())
        return {};
    return captionIn(section, logicalIndex, stripOf(section, logicalIndex));
}

QRect GridHeaderView::labelIn(const QRect& section, int logicalIndex, int strip) const {
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = section.adjusted(0, 0, -strip, 0);
    return style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
}

QRect GridHeaderView::captionIn(const QRect& section, int logicalIndex, int strip) const {
    QRect caption = labelIn(section, logicalIndex, strip);
    const QRect mark = sortMarkIn(section, logicalIndex, strip);
    if (!mark.isEmpty())
        caption.setRight(qMin(caption.right(), mark.left() - 1));
    return caption;
}

int GridHeaderView::captionWidth(int logicalIndex) const {
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    return QFontMetrics(boldFont()).horizontalAdvance(caption);
}

bool GridHeaderView::isFiltered(int logicalIndex) const {
    return model() &&
           !model()->headerData(logicalIndex, orientation(), FilterTextRole).toString().isEmpty();
}

int GridHeaderView::stripOf(const QRect& section, int logicalIndex) const {
    const int strip = buttonStrip(section.width());
    if (logicalIndex == hoveredSection_ || isFiltered(logicalIndex))
        return strip;
    // The button gives way to a caption it would leave no room for (a sort
    // mark, shown while the column is sorted, takes its room either way).
    return captionWidth(logicalIndex) <= labelIn(section, logicalIndex, strip).width() ? strip : 0;
}

void GridHeaderView::setHoveredSection(int logicalIndex) {
    if (logicalIndex == hoveredSection_)
        return;
    hoveredSection_ = logicalIndex;
    viewport()->update();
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
    // Fitting a column to its caption keeps the button and a sort mark clear.
    size.rwidth() += buttonWidth + sortMarkWidth(QString(QChar(0x25BC)) + QLatin1Char('9'));
    return size;
}

void GridHeaderView::setSortColumns(const SortColumns& columns) {
    sortColumns_ = columns;
    viewport()->update();
}

int GridHeaderView::buttonStrip(int sectionWidth) const {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    return qMin(sectionWidth, buttonWidth + grip);
}

QString GridHeaderView::sortMarkText(int logicalIndex) const {
    for (int key = 0; key < sortColumns_.size(); ++key) {
        if (sortColumns_[key].first != logicalIndex)
            continue;
        QString text(QChar(sortColumns_[key].second == Qt::AscendingOrder ? 0x25B2 : 0x25BC));
        if (sortColumns_.size() > 1)
            text += QString::number(key + 1);
        return text;
    }
    return {};
}

QFont GridHeaderView::boldFont() const {
    // Captions are often bold; they and the mark are measured as if they
    // were.
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

int GridHeaderView::sortMarkWidth(const QString& text) const {
    return QFontMetrics(boldFont()).horizontalAdvance(text) + 2 * sortMarkPadding;
}

QRect GridHeaderView::sortMarkIn(const QRect& section, int logicalIndex, int strip) const {
    const QString text = sortMarkText(logicalIndex);
    if (text.isEmpty())
        return {};
    const int right = section.right() + 1 - strip;
    const int width = qMin(sortMarkWidth(text), right - section.left());
    return QRect(right - width, section.top(), width, section.height());
}

QRect GridHeaderView::sortMarkRect(int logicalIndex) const {
    const QRect section = sectionRect(logicalIndex);
    if (section.isNull())
        return {};
    return sortMarkIn(section, logicalIndex, stripOf(section, logicalIndex));
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    const int strip = stripOf(rect, logicalIndex);
    const QRect mark = sortMarkIn(rect, logicalIndex, strip);

    // The section as the base draws it, left of the button, with the caption
    // kept clear of the sort mark. The mark is drawn as a label of its own,
    // so that it takes the captions' font and colour from the style.
    QStyleOptionHeaderV2 section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.rect = rect.adjusted(0, 0, -strip, 0);
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    QStyleOptionHeaderV2 label = section;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &section, this);
    if (!mark.isEmpty())
        label.rect.setRight(qMin(label.rect.right(), mark.left() - 1));
    if (label.rect.isValid())
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (!mark.isEmpty()) {
        label.rect = mark;
        label.text = sortMarkText(logicalIndex);
        label.icon = QIcon();
        label.textAlignment = Qt::AlignCenter;
        label.textElideMode = Qt::ElideNone;
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    }
    if (strip == 0) {
        painter->restore();
        return;
    }

    QStyleOptionHeader button;
    initStyleOption(&button);
    button.rect = QRect(rect.right() - strip + 1, rect.top(), strip, rect.height());
    button.state |= QStyle::State_Raised;
    if (isEnabled())
        button.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_HeaderSection, &button, painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    const int side = qMin(8, buttonWidth - 4);
    arrow.rect = QRect(0, 0, side, side);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    arrow.rect.moveCenter(
        QRect(button.rect.left(), rect.top(), strip - grip, rect.height()).center());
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
    setHoveredSection(logicalIndexAt(event->position().toPoint()));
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
    if (event->buttons() == Qt::NoButton)
        setHoveredSection(logicalIndexAt(event->position().toPoint()));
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
    clickModifiers_ = event->modifiers();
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

void GridHeaderView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(logicalIndexAt(event->pos()), event->globalPos());
    event->accept();
}

bool GridHeaderView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        setHoveredSection(-1);
    return QHeaderView::viewportEvent(event);
}

} // namespace wtarvel
