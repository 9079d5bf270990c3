#include "grid/widgets/FilterRow.h"

#include "grid/FilterPattern.h"
#include "grid/widgets/GridHeaderRoles.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace wtarvel {

FilterRow::FilterRow(QHeaderView* header, QWidget* parent)
    : QWidget(parent), header_(header), rowHeight_(QLineEdit().sizeHint().height()) {
    setAccessibleName(tr("Filter row"));
    connect(header, &QHeaderView::sectionResized, this, &FilterRow::placeEditors);
    connect(header, &QHeaderView::sectionMoved, this, &FilterRow::placeEditors);
    connect(header, &QHeaderView::geometriesChanged, this, &FilterRow::placeEditors);
    connect(header, &QHeaderView::sectionCountChanged, this, &FilterRow::placeEditors);
    // Scrolling moves the header's sections without a signal of its own; the
    // view's scroll bar has moved them by the time this runs.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(header->parentWidget()))
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &FilterRow::placeEditors);
    placeEditors();
}

QLineEdit* FilterRow::editor(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= int(editors_.size()))
        return nullptr;
    return editors_[logicalIndex];
}

void FilterRow::setText(int logicalIndex, const QString& text) {
    QLineEdit* edit = editor(logicalIndex);
    if (!edit || edit->text() == text)
        return;
    edit->setText(text); // setText does not report textEdited
    if (!edit->hasFocus())
        edit->home(false);
}

void FilterRow::showFilters(int first, int last) {
    for (int logicalIndex = std::max(0, first);
         logicalIndex <= std::min(last, int(editors_.size()) - 1); ++logicalIndex) {
        const QString text =
            model_->headerData(logicalIndex, Qt::Horizontal, FilterTextRole).toString();
        const bool wasShowing = std::exchange(showingModel_, true);
        setText(logicalIndex, text);
        showingModel_ = wasShowing;
    }
}

void FilterRow::textChanged(int logicalIndex) {
    QLineEdit* edit = editors_[logicalIndex];
    showWholeText(edit);
    if (!showingModel_)
        model_->setHeaderData(logicalIndex, Qt::Horizontal, edit->text(), FilterTextRole);
}

QSize FilterRow::sizeHint() const {
    return QSize(header_->width(), rowHeight_);
}

bool FilterRow::eventFilter(QObject* watched, QEvent* event) {
    const auto edit = std::find(editors_.begin(), editors_.end(), watched);
    if (edit == editors_.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !(*edit)->text().isEmpty()) {
            (*edit)->clear();
            emit filterEdited(int(edit - editors_.begin()), QString());
            return true;
        }
        break;
    // Left, the editor shows its text's start. Coming back for good, it
    // types at the end again, unless a click or the editor itself (Tab
    // selects the whole text) places the cursor; a menu or another window
    // that took the keyboard for a while leaves it where it was.
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            (*edit)->home(false);
        break;
    }
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason)
            (*edit)->end(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FilterRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEditors();
}

void FilterRow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeEditors();
}

void FilterRow::watchModel() {
    if (model_ == header_->model())
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = header_->model();
    if (!model_)
        return;
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        placeEditors();
        showFilters(0, int(editors_.size()) - 1);
    });
    connect(model_, &QAbstractItemModel::columnsInserted, this, &FilterRow::placeEditors);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &FilterRow::placeEditors);
    connect(model_, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                nameEditors();
                if (orientation == Qt::Horizontal)
                    showFilters(first, last);
            });
}

void FilterRow::syncEditors() {
    watchModel();
    const int count = model_ ? header_->count() : 0;
    if (count == int(editors_.size()))
        return;
    while (int(editors_.size()) > count) {
        // Out of the row first: deleted, it may still hear of its focus.
        QLineEdit* gone = editors_.back();
        editors_.pop_back();
        delete gone;
    }
    while (int(editors_.size()) < count) {
        const int logicalIndex = int(editors_.size());
        auto* edit = new QLineEdit(this); // takes the row's palette: its Base is the look
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, logicalIndex](const QString& text) {
            emit filterEdited(logicalIndex, text);
        });
        connect(edit, &QLineEdit::textChanged, this,
                [this, logicalIndex] { textChanged(logicalIndex); });
        showWholeText(edit);
        editors_.push_back(edit);
    }
    nameEditors();
    showFilters(0, count - 1);
}

void FilterRow::nameEditors() {
    for (int logicalIndex = 0; logicalIndex < int(editors_.size()); ++logicalIndex) {
        const QString caption =
            model_ ? model_->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        editors_[logicalIndex]->setAccessibleName(tr("Filter %1").arg(caption));
    }
}

// The rules come first: a tool tip is read as markup by its first line, and
// the text is the operator's, never markup.
void FilterRow::showWholeText(QLineEdit* edit) {
    const QString rules = FilterPattern::RulesText.toString();
    edit->setToolTip(edit->text().isEmpty() ? rules : rules + u'\n' + edit->text());
}

void FilterRow::placeEditors() {
    syncEditors();
    // The sections' viewport positions count from the header's viewport,
    // which sits in this row's parent as this row does.
    const int origin = header_->x() + header_->viewport()->x() - x();
    for (int logicalIndex = 0; logicalIndex < int(editors_.size()); ++logicalIndex) {
        QLineEdit* edit = editors_[logicalIndex];
        const int size = header_->sectionSize(logicalIndex);
        if (header_->isSectionHidden(logicalIndex) || size <= 0) {
            edit->hide();
            continue;
        }
        edit->setGeometry(origin + header_->sectionViewportPosition(logicalIndex), 0, size,
                          height());
        edit->show();
    }
    // Tab goes from editor to editor as the columns stand, also after moves.
    for (int visual = 0; visual + 1 < header_->count(); ++visual) {
        QLineEdit* from = editor(header_->logicalIndex(visual));
        QLineEdit* to = editor(header_->logicalIndex(visual + 1));
        if (from && to)
            setTabOrder(from, to);
    }
}

} // namespace wtarvel
