#include "app/WindowPlacement.h"

#include <QApplication>
#include <QMargins>
#include <QRect>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace wtarvel {

namespace {

QMargins marginsAround(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& mainWindow)
    : QObject(&mainWindow), mainWindow_(mainWindow) {
    qApp->installEventFilter(this);
}

QRect WindowPlacement::movedInto(const QRect& frame, const QRect& area) {
    QRect moved = frame;
    moved.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    moved.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    return moved;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // The program's own showing (not the window system's, after a
    // minimise), before the window reaches the screen.
    if (event->type() != QEvent::Show || event->spontaneous() || watched == showing_ ||
        !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* window = static_cast<QWidget*>(watched);
    const Qt::WindowType type = window->windowType();
    if (!window->isWindow() || (type != Qt::Window && type != Qt::Dialog) || window == &mainWindow_)
        return QObject::eventFilter(watched, event);
    // The window's own handling of its showing comes first: a message box
    // takes its size there, a dialog its place over its parent.
    {
        const QScopedValueRollback delivering(showing_, watched);
        QCoreApplication::sendEvent(watched, event);
    }
    place(*window);
    return true;
}

void WindowPlacement::place(QWidget& window) const {
    const QRect area = mainWindow_.screen()->availableGeometry();
    const QMargins frame = frameMargins(window);
    const QSize size =
        window.size().boundedTo(area.marginsRemoved(frame).size()).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    QRect outer(window.pos(), size.grownBy(frame)); // a window's pos() is its frame's
    // Not yet placed by the program (a dialog's own centring leaves the
    // window unmoved as far as Qt tells), or placed on another screen.
    if (!window.testAttribute(Qt::WA_Moved) || !outer.intersects(area)) {
        outer.moveCenter(window.windowType() == Qt::Dialog
                             ? dialogOwner(window).frameGeometry().center()
                             : area.center());
    }
    window.move(movedInto(outer, area).topLeft());
}

const QWidget& WindowPlacement::dialogOwner(const QWidget& dialog) const {
    if (const QWidget* parent = dialog.parentWidget())
        return *parent->window();
    const QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() && active != &dialog ? *active : mainWindow_;
}

QMargins WindowPlacement::frameMargins(const QWidget& window) const {
    const QMargins own = marginsAround(window);
    return own.isNull() ? marginsAround(mainWindow_) : own;
}

} // namespace wtarvel
