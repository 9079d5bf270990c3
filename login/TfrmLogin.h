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
// raises its error and leaves the dialog open with the boxes as they were.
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

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void Button1Click();
    void showCurrentRow();

    TdmCon& dmCon_;
    QString applicationName_;
    QString loginFilePath_;
};

} // namespace wtarvel
