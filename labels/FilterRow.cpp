#include "labels/FilterRow.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

namespace wtarvel {

namespace {

// The filter box look of the grid.

} // namespace

FilterRow::FilterRow(QHeaderView* header, QWidget* parent)
    : QWidget(parent), m_header(header), m_rowHeight(QLineEdit().sizeHint().height()) {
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
    if (logicalIndex < 0 || logicalIndex >= int(m_editors.size()))
        return nullptr;
    return m_editors[logicalIndex];
}

void FilterRow::setText(int logicalIndex, const QString& text) {
    if (QLineEdit* edit = editor(logicalIndex); edit && edit->text() != text)
        edit->setText(text); // setText does not report textEdited
}

QSize FilterRow::sizeHint() const {
    return QSize(m_header->width(), m_rowHeight);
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
    if (m_model == m_header->model())
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = m_header->model();
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::modelReset, this, &FilterRow::placeEditors);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &FilterRow::placeEditors);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, &FilterRow::placeEditors);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &FilterRow::nameEditors);
}

void FilterRow::syncEditors() {
    watchModel();
    const int count = m_model ? m_header->count() : 0;
    if (count == int(m_editors.size()))
        return;
    while (int(m_editors.size()) > count) {
        delete m_editors.back();
        m_editors.pop_back();
    }
    while (int(m_editors.size()) < count) {
        const int logicalIndex = int(m_editors.size());
        auto* edit = new QLineEdit(this); // takes the row's palette: its Base is the look
        connect(edit, &QLineEdit::textEdited, this, [this, logicalIndex](const QString& text) {
            emit filterEdited(logicalIndex, text);
        });
        m_editors.push_back(edit);
    }
    nameEditors();
}

void FilterRow::nameEditors() {
    for (int logicalIndex = 0; logicalIndex < int(m_editors.size()); ++logicalIndex) {
        const QString caption =
            m_model ? m_model->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        m_editors[logicalIndex]->setAccessibleName(tr("Filter %1").arg(caption));
    }
}

void FilterRow::placeEditors() {
    syncEditors();
    // The sections' viewport positions count from the header's viewport,
    // which sits in this row's parent as this row does.
    const int origin = m_header->x() + m_header->viewport()->x() - x();
    for (int logicalIndex = 0; logicalIndex < int(m_editors.size()); ++logicalIndex) {
        QLineEdit* edit = m_editors[logicalIndex];
        const int size = m_header->sectionSize(logicalIndex);
        if (m_header->isSectionHidden(logicalIndex) || size <= 0) {
            edit->hide();
            continue;
        }
        edit->setGeometry(origin + m_header->sectionViewportPosition(logicalIndex), 0, size,
                          height());
        edit->show();
    }
}

} // namespace wtarvel
