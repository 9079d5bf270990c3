#pragma once

#include "grid/NavigatorRules.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace wtarvel {

// The record navigator under the grid's rows: buttons to move through the
// records and to insert, delete, edit, post, cancel and refresh, to save and
// go back to a bookmark, and to reach the filter row, and an information
// panel with "[RecordIndex] of [RecordCount]". It only reports presses; the
// grid does the work and sets what is enabled.
class RecordNavigator : public QWidget {
    Q_OBJECT
  public:
    using Button = NavigatorButton;
    static constexpr int buttonCount = 15;

    explicit RecordNavigator(QWidget* parent = nullptr);

    QToolButton* button(Button which) const;
    void setInfoText(const QString& text);
    QString infoText() const;

  signals:
    void buttonClicked(RecordNavigator::Button which);

  private:
    QToolButton* buttons_[buttonCount] = {};
    QLabel* info_ = nullptr;
};

} // namespace wtarvel
