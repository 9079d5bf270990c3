// wTarvel: start-up. Creates the long-lived objects in their order and runs
// the event loop until the main window closes. "--help" and "--version" are
// answered on stdout before any window system is touched, so they work
// without a display.
#include "app/ApplicationWindows.h"
#include "app/ErrorDisplayApplication.h"
#include "app_core/ApplicationName.h"
#include "login/LoginFile.h"
#include "platform/ExportSystemHooks.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace wtarvel;

namespace {

QString helpText() {
    return QStringLiteral("usage: wTarvel [--help | --version]\n"
                          "The article labels tool. Its settings are read from\n"
                          "  %1\n"
                          "over the machine's\n"
                          "  %2\n"
                          "\n"
                          "options:\n"
                          "  --help     this help\n"
                          "  --version  the program's version\n")
        .arg(QDir::toNativeSeparators(Settings::defaultFilePath()),
             QDir::toNativeSeparators(Settings::systemFilePath()));
}

// Writes the text on stdout: exit 0, or 1 when it cannot be written.
int printText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        std::fputs("wTarvel: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return printText(helpText());
        if (std::strcmp(argv[i], "--version") == 0)
            return printText(QStringLiteral("wTarvel ") + programVersion() + u'\n');
    }
    platform::installExportSystemHooks();
    ErrorDisplayApplication application(argc, argv);
    // What is left once Qt has taken its own options.
    const QStringList unknown = QCoreApplication::arguments().mid(1);
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "wTarvel: unknown option %s\nusage: wTarvel [--help | --version]\n",
                     unknown.first().toLocal8Bit().constData());
        return 2;
    }
    std::unique_ptr<ApplicationWindows> windows;
    try {
        windows = std::make_unique<ApplicationWindows>(
            Settings::loadDefault(), application.applicationKey(),
            LoginFile::pathIn(platform::roamingAppDataFolder()));
    } catch (...) {
        // Without its windows the tool cannot run: show why and end.
        application.showError(std::current_exception());
        return 1;
    }
    windows->frmMenuTarvel().show();
    return application.exec();
}
