#include "platform/ShellOpen.h"

#include <QFileInfo>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <QDir>
#else
#include <QDesktopServices>
#include <QUrl>
#endif

namespace wtarvel::platform {

void openWithAssociatedProgram(const QString& path) {
    // A missing file is not handed on: the desktop's opener would show a
    // message of its own.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
#ifdef _WIN32
    // The "open" verb, as a double click in Explorer runs it.
    const std::wstring name =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

} // namespace wtarvel::platform
