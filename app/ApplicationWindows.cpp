#include "app/ApplicationWindows.h"

#include "app/WindowPlacement.h"

namespace wtarvel {

ApplicationWindows::ApplicationWindows(const Settings& settings, const QString& applicationName,
                                       const QString& loginFilePath)
    : frmMenuTarvel_(std::make_unique<TfrmMenuTarvel>()),
      dmCon_(std::make_unique<TdmCon>(settings)), conTezIdleRelease_(dmCon_->conTez),
      frmLogin_(std::make_unique<TfrmLogin>(*dmCon_, applicationName, loginFilePath)),
      frmEticheteArticole_(
          std::make_unique<TfrmEticheteArticole>(dmCon_->conTez, dmCon_->gridStyleSheet)) {
    // Every other window opens whole on the main window's screen.
    new WindowPlacement(*frmMenuTarvel_);
    // Closing the main window ends the program, also while this one is open.
    frmEticheteArticole_->setAttribute(Qt::WA_QuitOnClose, false);
    frmMenuTarvel_->attach(dmCon_.get(), frmLogin_.get(), frmEticheteArticole_.get());
}

ApplicationWindows::~ApplicationWindows() = default;

} // namespace wtarvel
