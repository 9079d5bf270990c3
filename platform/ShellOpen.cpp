#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace wtarvel::platform {

void openWithAssociatedProgram(const QString& path) {
    // A missing file is not handed on: the desktop's opener would show a
    // message of its own.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace wtarvel::platform
