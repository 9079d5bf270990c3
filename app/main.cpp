// wTarvel: start-up. Creates the long-lived objects in their order and runs
// the event loop until the main window closes.
#include "app/ApplicationWindows.h"
#include "app/ErrorDisplayApplication.h"
#include "login/LoginFile.h"
#include "platform/KnownFolders.h"

#include <memory>

using namespace wtarvel;

int main(int argc, char* argv[]) {
    ErrorDisplayApplication application(argc, argv);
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
