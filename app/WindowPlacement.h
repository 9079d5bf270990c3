#pragma once

#include <QObject>

class QMargins;
class QRect;
class QWidget;

namespace wtarvel {

// Every window the program opens, dialogs and message boxes included, opens
// whole on the screen that holds the main window: no larger than that
// screen's available area, frame included, and moved in by the least where
// it would stand out of it. Shown the first time, a window is centred: a
// dialog over its parent (else over the active window, else the main
// window), another window on the screen; shown again, it keeps its place
// unless that is on another screen. Menus, tool tips and other pop-ups place themselves; the main
// window is the window system's to place.
class WindowPlacement : public QObject {
  public:
    // Watches every window of the application; the main window owns it.
    explicit WindowPlacement(QWidget& mainWindow);

    // The frame rectangle moved into the area by the least; one larger
    // than the area keeps its top left corner in it.
    static QRect movedInto(const QRect& frame, const QRect& area);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place(QWidget& window) const;
    // The window a dialog opens over: its parent's, else the active window,
    // else the main window.
    const QWidget& dialogOwner(const QWidget& dialog) const;
    // The window's frame, or the main window's while the window system has
    // not yet framed this one.
    QMargins frameMargins(const QWidget& window) const;

    QWidget& mainWindow_;
    QObject* showing_ = nullptr; // the window whose showing is being delivered
};

} // namespace wtarvel
