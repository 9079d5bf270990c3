#include "labels/ArticleRowDelegate.h"

#include "grid/widgets/CharacterLimit.h"
#include "labels/ArticleItemModel.h"
#include "labels/LookColor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <utility>

namespace wtarvel {

using namespace Qt::StringLiterals;

ArticleRowDelegate::ArticleRowDelegate(ArticleItemModel& model, const GridStyleSheet& sheet,
                                       std::function<void()> enterPressed, QObject* parent)
    : QStyledItemDelegate(parent), model_(model),
      even_(lookColor(sheet, GridStyleSlot::ContentEven)),
      odd_(lookColor(sheet, GridStyleSlot::ContentOdd)),
      group_(lookColor(sheet, GridStyleSlot::Group)),
      warningText_(lookColor(sheet.look(GridStyleSlot::Warning).textColor.value_or(0))),
      enterPressed_(std::move(enterPressed)) {}

void ArticleRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (model_.groupAt(index) >= 0) {
        option->backgroundBrush = group_;
        return;
    }
    const std::optional<RecordId> record = model_.recordAt(index);
    const int row = record ? model_.list().view().viewRowOfRecord(*record) : 0;
    option->backgroundBrush = row % 2 == 0 ? even_ : odd_;
    if (record && index.column() == model_.list().barcodeColumn() &&
        model_.list().barcodeProblems(*record).any())
        option->palette.setColor(QPalette::Text, warningText_);
}

QString ArticleRowDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    QString text = QStyledItemDelegate::displayText(value, locale);
    text.replace(QChar::LineSeparator, u'\n'); // how the base shows a line feed
    text.replace(u"\r\n"_s, u" "_s);
    for (const QChar lineBreak : {u'\r', u'\n', u'\u2029'})
        text.replace(lineBreak, u' ');
    return text;
}

QWidget* ArticleRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const int limit = model_.list().maxLength(index.column());
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit > 0)
        line->setValidator(new CharacterLimit(limit, line));
    return editor;
}

void ArticleRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* limit = editor->findChild<CharacterLimit*>())
        limit->setGiven(index.data(Qt::EditRole).toString());
    QStyledItemDelegate::setEditorData(editor, index);
}

QSize ArticleRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(option.fontMetrics.height() + 4);
    return size;
}

bool ArticleRowDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QWidget*>(object);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, parent(), enterPressed_);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace wtarvel
