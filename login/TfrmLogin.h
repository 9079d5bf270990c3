#pragma once

#include "login/LoginTable.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wtarvel {

class TdmCon;

// The login dialog: remembers the company and user name in TezVorsk.json and
// signs the operator in. Success closes it with the OK result; a failed check
// raises its error and leaves the dialog open with the boxes as they were,
// the password selected in its box.
class TfrmLogin : public QDialog {
    Q_OBJECT
  public:
    TfrmLogin(TdmCon& dmCon, const QString& applicationName, const QString& loginFilePath,
              QWidget* parent = nullptr);

    LoginTable dsLogin;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1; // company, bound to dsLogin.company
    QLineEdit* Edit2; // user name, bound to dsLogin.username
    QLineEdit* Edit3; // password, bound to nothing
    QPushButton* Button1;

    // Shows the dialog modally, loading the remembered login first: only when
    // the program shows it, never when the window system shows it again
    // (after a minimise or a desktop switch), which would drop what was
    // typed.
    int exec() override;

  protected:
    void showEvent(QShowEvent* event) override;
    // The dialog has no Cancel button: Escape does not close it, only the
    // close box does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormShow();
    void Button1Click();
    void showCurrentRow();

    bool loadOnShow_ = false; // set by exec() for the show it causes
    TdmCon& dmCon_;
    QString applicationName_;
    QString loginFilePath_;
};

} // namespace wtarvel
