#include "app/TfrmMenuTarvel.h"

#include "data/TdmCon.h"
#include "labels/DesignedFont.h"
#include "labels/TfrmEticheteArticole.h"
#include "platform/EventHandler.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace wtarvel {

namespace {

// The version is the project's, given by the build.
const char* const versionText = "wTarvel v." WTARVEL_VERSION;
constexpr int versionLabelLeft = 187;
constexpr int versionLabelWidth = 182;
constexpr int clientWidth = 379;
constexpr int clientHeight = 298;
constexpr int loginPanelHeight = 49;

QFrame* raisedPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

QLabel* versionLabel(QWidget* parent, int top) {
    auto* label = new QLabel(QString::fromLatin1(versionText), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0)); // maroon
    label->setPalette(palette);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setGeometry(versionLabelLeft, top, versionLabelWidth, label->sizeHint().height());
    return label;
}

// For the company's and the operator's names: plain text, never markup.
QLabel* boldLabel(QWidget* parent, int left, int top) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(left, top);
    return label;
}

} // namespace

TfrmMenuTarvel::TfrmMenuTarvel() {
    setObjectName("frmMenuTarvel");
    setWindowTitle("frmMenuTarvel");
    setFont(designedFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(240, 240, 240)); // button face
    setPalette(background);
    setAutoFillBackground(true);

    PanelLogin = raisedPanel(this);
    PanelLogin->setObjectName("PanelLogin");
    Label1 = versionLabel(PanelLogin, 0);
    Label1->setObjectName("Label1");
    ButtonLogin = new QPushButton("Login", PanelLogin);
    ButtonLogin->setObjectName("ButtonLogin");
    ButtonLogin->setGeometry(8, 11, 85, 30);

    PanelMenu = raisedPanel(this);
    PanelMenu->setObjectName("PanelMenu");
    Label2 = versionLabel(PanelMenu, 1);
    Label2->setObjectName("Label2");
    LabelDataBase = boldLabel(PanelMenu, 12, 6);
    LabelDataBase->setObjectName("LabelDataBase");
    LabelDataBase->setWordWrap(true);
    LabelUser = boldLabel(PanelMenu, 12, 25);
    LabelUser->setObjectName("LabelUser");
    ButtonEticheteArt = new QPushButton("Etichete Articole", PanelMenu);
    ButtonEticheteArt->setObjectName("ButtonEticheteArt");
    ButtonEticheteArt->setGeometry(12, 51, 141, 25);
    PanelMenu->hide();

    connect(ButtonLogin, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonLoginClick(); }); });
    connect(ButtonEticheteArt, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonEticheteArtClick(); }); });
    resize(clientWidth, clientHeight);
}

void TfrmMenuTarvel::attach(TdmCon* dmCon, QDialog* frmLogin,
                            TfrmEticheteArticole* frmEticheteArticole) {
    dmCon_ = dmCon;
    frmLogin_ = frmLogin;
    frmEticheteArticole_ = frmEticheteArticole;
}

void TfrmMenuTarvel::closeEvent(QCloseEvent* event) {
    if (frmEticheteArticole_ && !frmEticheteArticole_->close())
        return event->ignore();
    QWidget::closeEvent(event);
}

void TfrmMenuTarvel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanels();
}

void TfrmMenuTarvel::layoutPanels() {
    // PanelLogin is aligned to the top; PanelMenu fills what is left, or the
    // whole client area once the login panel is hidden.
    const int menuTop = PanelLogin->isVisibleTo(this) ? loginPanelHeight : 0;
    PanelLogin->setGeometry(0, 0, width(), loginPanelHeight);
    PanelMenu->setGeometry(0, menuTop, width(), height() - menuTop);
    placeVersionLabels();
}

// The version labels keep their distance from the right edge.
void TfrmMenuTarvel::placeVersionLabels() {
    const int rightMargin = clientWidth - versionLabelLeft - versionLabelWidth;
    for (QLabel* label : {Label1, Label2}) {
        QWidget* panel = label->parentWidget();
        const int width =
            std::max(label->sizeHint().width(), panel->width() - versionLabelLeft - rightMargin);
        label->setGeometry(panel->width() - rightMargin - width, label->y(), width,
                           label->sizeHint().height());
    }
}

void TfrmMenuTarvel::ButtonLoginClick() {
    if (frmLogin_->exec() != QDialog::Accepted)
        return;
    PanelLogin->hide();
    PanelMenu->show();
    layoutPanels();
    // A long database name wraps inside the panel instead of running off it.
    LabelDataBase->setMaximumWidth(PanelMenu->width() - 2 * LabelDataBase->x());
    LabelDataBase->setText(dmCon_->glDataBase);
    LabelDataBase->adjustSize();
    LabelUser->setText(dmCon_->glUser);
    LabelUser->adjustSize();
}

void TfrmMenuTarvel::ButtonEticheteArtClick() {
    frmEticheteArticole_->show();
    frmEticheteArticole_->raise();
    frmEticheteArticole_->activateWindow();
}

} // namespace wtarvel
