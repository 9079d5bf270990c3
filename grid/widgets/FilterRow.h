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
// in the columns' order for Tab. Each editor shows its column's filter value
// as the header's model has it (FilterTextRole), and what it comes to hold
// otherwise (typed, or set on it) goes to the model at once; what is typed is
// reported too. Escape clears an editor, reported as typed.
// The editors' background is the row's palette's Base colour.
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
    // A value picked elsewhere: into the editor, and so to the model as the
    // column's filter, without being reported as typed.
    void setText(int logicalIndex, const QString& text);
    // Places the editors over their sections again.
    void placeEditors();

    QSize sizeHint() const override;

  signals:
    void filterEdited(int logicalIndex, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // One editor per column of the header's current model.
    void syncEditors();
    void watchModel();
    void nameEditors();
    // The editors of these columns show the model's filter values.
    void showFilters(int first, int last);
    // An editor's text changed: to the model, unless it shows the model's.
    void textChanged(int logicalIndex);
    static void showWholeText(QLineEdit* edit);

    QHeaderView* header_;
    QPointer<QAbstractItemModel> model_;
    std::vector<QLineEdit*> editors_; // by logical column
    int rowHeight_;
    bool showingModel_ = false; // inside showFilters()
};

} // namespace wtarvel
