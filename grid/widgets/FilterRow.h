#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QLineEdit;

namespace wtarvel {

// The filter row of a grid: one line edit per column of a header, kept over
// its column through resizing, moving, hiding and horizontal scrolling, and
// in the columns' order for Tab. What is typed is reported at once; Escape clears an editor,
// reported as typed. The editors' background is the row's palette's Base colour.
// An editor without the keyboard shows the start of its text, however
// narrow; its tool tip tells the filter's rules (FilterPattern) and, below
// them, the whole text it holds.
class FilterRow : public QWidget {
    Q_OBJECT
  public:
    // header: the grid's horizontal header, whose model gives the columns.
    FilterRow(QHeaderView* header, QWidget* parent);

    // The editor of a logical column (nullptr outside the columns).
    QLineEdit* editor(int logicalIndex) const;
    // Shows a text without reporting it (a value picked elsewhere, or the
    // state kept by the grid).
    void setText(int logicalIndex, const QString& text);
    // Places the editors over their sections again.
    void placeEditors();

    QSize sizeHint() const override;

  signals:
    void filterEdited(int logicalIndex, const QString& text);
    // An editor's text changed, typed or set.
    void textChanged(int logicalIndex);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // One editor per column of the header's current model.
    void syncEditors();
    void watchModel();
    void nameEditors();
    static void showWholeText(QLineEdit* edit);

    QHeaderView* header_;
    QPointer<QAbstractItemModel> model_;
    std::vector<QLineEdit*> editors_; // by logical column
    int rowHeight_;
};

} // namespace wtarvel
