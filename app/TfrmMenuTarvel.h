#pragma once

#include <QWidget>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;

namespace wtarvel {

class TdmCon;
class TfrmEticheteArticole;

// The main (menu) window: a login panel until the operator has signed in,
// then a menu panel showing the company database and the user.
class TfrmMenuTarvel : public QWidget {
    Q_OBJECT
  public:
    TfrmMenuTarvel();

    // The objects created after this window at start-up.
    void attach(TdmCon* dmCon, QDialog* frmLogin, TfrmEticheteArticole* frmEticheteArticole);

    QFrame* PanelLogin;
    QLabel* Label1;
    QPushButton* ButtonLogin;
    QFrame* PanelMenu;
    QLabel* Label2;
    QLabel* LabelDataBase;
    QLabel* LabelUser;
    QPushButton* ButtonEticheteArt;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Ending the program closes the article window first, which posts a
    // change still pending there; the program goes on when the window stays
    // open (the operator keeps a change that cannot be written).
    void closeEvent(QCloseEvent* event) override;

  private:
    void ButtonLoginClick();
    void ButtonEticheteArtClick();
    void layoutPanels();
    void placeVersionLabels();

    TdmCon* dmCon_ = nullptr;
    QDialog* frmLogin_ = nullptr;
    TfrmEticheteArticole* frmEticheteArticole_ = nullptr;
};

} // namespace wtarvel
