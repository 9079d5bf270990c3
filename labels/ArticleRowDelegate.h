#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

namespace wtarvel {

class ArticleItemModel;
class GridStyleSheet;

// Paints the article rows in the grid's looks: data rows by their position
// in the view (even and odd), group rows in the group look, a barcode at
// fault in the warning look's text colour. Enter in a cell editor commits it
// and asks the grid to move on (enterPressed, on the next turn of the event
// loop).
class ArticleRowDelegate : public QStyledItemDelegate {
  public:
    ArticleRowDelegate(ArticleItemModel& model, const GridStyleSheet& sheet,
                       std::function<void()> enterPressed, QObject* parent);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // One line a row: each line break of a label (CR LF, CR or LF, as the
    // filter row reads them) shows as one space here, and whole in the text
    // box.
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    // An editor takes the value it is given whole (ArticleItemModel has only
    // values it can hold edited in place). What is typed or pasted into a
    // bounded column's editor makes it no longer than the column holds, or
    // than the value given.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    ArticleItemModel& model_;
    QColor even_;
    QColor odd_;
    QColor group_;
    QColor warningText_;
    std::function<void()> enterPressed_;
};

} // namespace wtarvel
