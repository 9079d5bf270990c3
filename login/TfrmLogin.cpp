#include "login/TfrmLogin.h"

#include "login/SignIn.h"
#include "platform/EventHandler.h"
#include "platform/FontFallback.h"
#include "platform/WaitCursor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>

namespace wtarvel {

namespace {

// Shows every character of a password box as '*'.
class AsteriskPasswordStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont tahoma(int pixelHeight) {
    QFont font = platform::designedFamilyFont(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    return font;
}

QLabel* caption(const char* text, int top, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setFont(tahoma(12));
    label->move(16, top);
    label->adjustSize();
    return label;
}

QLineEdit* editBox(int top, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(77, top, 268, 21);
    return edit;
}

void setTextIfChanged(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) // keeps the cursor where the operator types
        edit->setText(text);
}

} // namespace

TfrmLogin::TfrmLogin(TdmCon& dmCon, const QString& applicationName, const QString& loginFilePath,
                     QWidget* parent)
    : QDialog(parent), dmCon_(dmCon), applicationName_(applicationName),
      loginFilePath_(loginFilePath) {
    setObjectName("frmLogin");
    setWindowTitle("frmLogin");
    setFont(tahoma(11));
    setFixedSize(362, 158);

    Label1 = caption("Company", 24, this);
    Label2 = caption("UserName", 56, this);
    Label3 = caption("Password", 88, this);
    Edit1 = editBox(22, this);
    Edit1->setObjectName("Edit1");
    Edit2 = editBox(54, this);
    Edit2->setObjectName("Edit2");
    Edit3 = editBox(86, this);
    Edit3->setObjectName("Edit3");
    auto* style = new AsteriskPasswordStyle;
    style->setParent(Edit3);
    Edit3->setStyle(style);
    Edit3->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton("Login", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(77, 120, 75, 30);
    Button1->setDefault(true); // Enter in any box presses it

    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Edit1);
    setTabOrder(Edit1, Edit2);

    // Both directions of the binding: every keystroke goes into the row, and
    // a loaded or changed row shows in the boxes.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        platform::runHandler([&] { dsLogin.setCompany(text); });
    });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& text) {
        platform::runHandler([&] { dsLogin.setUsername(text); });
    });
    connect(&dsLogin, &LoginTable::rowChanged, this, &TfrmLogin::showCurrentRow);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { Button1Click(); }); });
}

int TfrmLogin::exec() {
    loadOnShow_ = true;
    return QDialog::exec();
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loadOnShow_)
        return;
    loadOnShow_ = false;
    Edit3->setFocus();
    platform::runHandler([this] { FormShow(); });
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::FormShow() {
    // A file that cannot be read is reported; the dialog then goes on with
    // an empty table, so the boxes stay usable.
    const auto openAndShow = qScopeGuard([this] {
        if (!dsLogin.isOpen())
            dsLogin.open();
        showCurrentRow();
    });
    dsLogin.loadIfExists(loginFilePath_);
}

void TfrmLogin::showCurrentRow() {
    setTextIfChanged(Edit1, dsLogin.company().value_or(QString()));
    setTextIfChanged(Edit2, dsLogin.username().value_or(QString()));
}

void TfrmLogin::Button1Click() {
    // A refused sign-in leaves the password selected in its box, so that
    // what is typed next replaces it.
    auto selectPassword = qScopeGuard([this] {
        Edit3->setFocus();
        Edit3->selectAll();
    });
    const platform::WaitCursor wait;
    SignIn(dmCon_, dsLogin, loginFilePath_, applicationName_)
        .run(Edit1->text(), Edit2->text(), Edit3->text());
    selectPassword.dismiss();
    Edit3->clear();
    accept();
}

} // namespace wtarvel
