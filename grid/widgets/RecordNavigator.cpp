#include "grid/widgets/RecordNavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace wtarvel {

namespace {

struct ButtonLook {
    const char* glyph; // drawn with the font: no picture files to ship
    const char* hint;
};

// In the order of RecordNavigator::Button.
constexpr ButtonLook buttonLooks[RecordNavigator::buttonCount] = {
    {"|\u25C2", "First record"}, {"\u25C2\u25C2", "Prior page"}, {"\u25C2", "Prior record"},
    {"\u25B8", "Next record"},   {"\u25B8\u25B8", "Next page"},  {"\u25B8|", "Last record"},
    {"+", "Insert record"},      {"\u2212", "Delete record"},    {"\u270E", "Edit record"},
    {"\u2714", "Post edit"},     {"\u2716", "Cancel edit"},      {"\u21BB", "Refresh data"},
    {"\u2606", "Save bookmark"}, {"\u2605", "Goto bookmark"},    {"\u25BD", "Filter data"},
};

} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName("RecordNavigator");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(1);
    for (int i = 0; i < buttonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(buttonLooks[i].glyph));
        button->setToolTip(QString::fromLatin1(buttonLooks[i].hint));
        button->setAccessibleName(QString::fromLatin1(buttonLooks[i].hint));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // the grid keeps the keyboard
        button->setFixedSize(22, 20);
        const auto which = static_cast<Button>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { emit buttonClicked(which); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    info_ = new QLabel(this);
    info_->setObjectName("NavigatorInfo");
    // No accessible name of its own: a screen reader reads the text
    // ("1 of 4"), which a name would hide.
    info_->setTextFormat(Qt::PlainText);
    info_->setMargin(3);
    layout->addWidget(info_);
    layout->addStretch();
}

QToolButton* RecordNavigator::button(Button which) const {
    return buttons_[static_cast<int>(which)];
}

void RecordNavigator::setInfoText(const QString& text) {
    info_->setText(text);
}

QString RecordNavigator::infoText() const {
    return info_->text();
}

} // namespace wtarvel
