#pragma once

#include <QFrame>
#include <QStringList>
#include <string>
#include <vector>

class QLineEdit;
class QListView;

namespace wtarvel {

// The list a column's filter button opens: "(All)" (no condition),
// "(Blanks)" and "(NonBlanks)", the column's own conditions (the named
// conditions of the records' source), then the column's values, under
// a search field. What is typed there narrows the values to those that contain it,
// compared as the filter row compares (case, cedillas; "%" and "_" are
// wildcards there too). Up, Down, Page Up and Page Down move in the list,
// Enter or a click picks, Escape closes. Picking reports the filter text to
// set (empty for "(All)", else the entry's text) and closes the list.
//
// The list is a view over the values, so that a column of a million
// distinct values opens and narrows at once.
class FilterValuesPopup : public QFrame {
    Q_OBJECT
  public:
    // values: UTF-8, one line each, as filterValues() lists them;
    // conditions: filter texts offered above them.
    FilterValuesPopup(std::vector<std::string> values, QWidget* parent,
                      QStringList conditions = {});

    // Shows the list with its top left corner at a global point, moved as
    // far as it takes to be whole on that point's screen.
    void popup(const QPoint& at);

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }

  signals:
    void picked(const QString& filterText);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Model;

    void narrow(const QString& text);
    void pick(const QModelIndex& index);

    Model* model_;
    QLineEdit* search_;
    QListView* list_;
};

} // namespace wtarvel
