#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace wtarvel::platform {

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace wtarvel::platform
