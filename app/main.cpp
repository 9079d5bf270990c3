// wTarvel: start-up. Creates the four long-lived objects in their order and
// runs the event loop until the main window closes.
#include "app/ErrorDisplayApplication.h"
#include "app/TfrmMenuTarvel.h"
#include "data/Settings.h"
#include "data/TdmCon.h"
#include "login/LoginFile.h"
#include "login/TfrmLogin.h"
#include "platform/KnownFolders.h"

#include <QWidget>
#include <memory>

using namespace wtarvel;

namespace {

// The article labels window until it gets its grid.
std::unique_ptr<QWidget> createArticleWindow() {
    auto window = std::make_unique<QWidget>();
    window->setObjectName("frmEticheteArticole");
    window->setWindowTitle("frmEticheteArticole");
    window->setFont(QFont("Segoe UI", 9));
    window->resize(1082, 522);
    return window;
}

} // namespace

int main(int argc, char* argv[]) {
    ErrorDisplayApplication application(argc, argv);
    std::unique_ptr<TfrmMenuTarvel> frmMenuTarvel;
    std::unique_ptr<TdmCon> dmCon;
    std::unique_ptr<TfrmLogin> frmLogin;
    std::unique_ptr<QWidget> frmEticheteArticole;
    try {
        frmMenuTarvel = std::make_unique<TfrmMenuTarvel>();
        dmCon = std::make_unique<TdmCon>(Settings::load(Settings::defaultFilePath()));
        frmLogin = std::make_unique<TfrmLogin>(*dmCon, application.applicationKey(),
                                               LoginFile::pathIn(platform::roamingAppDataFolder()));
        frmEticheteArticole = createArticleWindow();
        frmMenuTarvel->attach(dmCon.get(), frmLogin.get(), frmEticheteArticole.get());
    } catch (...) {
        // Without its windows the tool cannot run: show why and end.
        application.showError(std::current_exception());
        return 1;
    }
    frmMenuTarvel->show();
    const int exitCode = application.exec();
    // Windows first, the module they use last.
    frmEticheteArticole.reset();
    frmLogin.reset();
    frmMenuTarvel.reset();
    return exitCode;
}
