#include "platform/WaitCursor.h"

#include <QGuiApplication>

namespace wtarvel::platform {

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace wtarvel::platform
