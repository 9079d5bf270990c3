#pragma once

#include "app/TfrmMenuTarvel.h"
#include "data/IdleReleaseTimer.h"
#include "data/Settings.h"
#include "data/TdmCon.h"
#include "labels/TfrmEticheteArticole.h"
#include "login/TfrmLogin.h"

#include <QWidget>
#include <memory>

namespace wtarvel {

// The four long-lived objects of a run, created in their order: the main
// window, the connection module, the login dialog and the article labels
// window; and the timer that releases the company connection once idle.
// Only the main window is shown; every other window the program opens opens
// whole on its screen (WindowPlacement).
class ApplicationWindows {
  public:
    ApplicationWindows(const Settings& settings, const QString& applicationName,
                       const QString& loginFilePath);
    ~ApplicationWindows();

    TfrmMenuTarvel& frmMenuTarvel() { return *frmMenuTarvel_; }
    TdmCon& dmCon() { return *dmCon_; }
    TfrmLogin& frmLogin() { return *frmLogin_; }
    TfrmEticheteArticole& frmEticheteArticole() { return *frmEticheteArticole_; }

  private:
    // Declared in creation order, so they are released in reverse.
    std::unique_ptr<TfrmMenuTarvel> frmMenuTarvel_;
    std::unique_ptr<TdmCon> dmCon_;
    IdleReleaseTimer conTezIdleRelease_;
    std::unique_ptr<TfrmLogin> frmLogin_;
    std::unique_ptr<TfrmEticheteArticole> frmEticheteArticole_;
};

} // namespace wtarvel
