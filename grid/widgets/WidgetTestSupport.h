#pragma once

// What the grid's widget tests and the window's tests share: typing as a
// keyboard does, and reading what a list shows.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace wtarvel::test {

// Types text into a widget one character at a time, as a keyboard would;
// unlike QTest::keyClicks, also characters outside ASCII.
inline void typeText(QWidget* widget, const QString& text) {
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype units = text.at(at).isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(at, units));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(at, units));
        QApplication::sendEvent(widget, &release);
        at += units;
    }
}

// What a double click at a point of a widget sends: press, release, double
// click, release.
inline void doubleClick(QWidget* widget, const QPoint& at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// While it lives, answers each message box that comes up with `answer`
// (looking for one every few milliseconds, as a box runs an event loop of
// its own) and keeps what each asked.
class MessageBoxAnswers {
  public:
    struct Asked {
        QString text;
        QString detail; // the informative text
    };

    explicit MessageBoxAnswers(QMessageBox::StandardButton answer) : answer(answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            asked.push_back({box->text(), box->informativeText()});
            if (QAbstractButton* button = box->button(this->answer))
                button->click();
            else
                box->reject();
        });
        timer_.start(10);
    }
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    QMessageBox::StandardButton answer;
    std::vector<Asked> asked;

  private:
    QTimer timer_;
};

// The display texts of a list model's rows, top to bottom.
inline QStringList rowTexts(const QAbstractItemModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, 0).data().toString());
    return texts;
}

// The width a push button gives its caption: its size less the style's
// frame, as the style lays out the text it draws.
inline int captionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.autoDefault() || button.isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

} // namespace wtarvel::test
