#include "app/ApplicationWindows.h"

namespace wtarvel {

namespace {

// The article labels window until it gets its grid.
std::unique_ptr<QWidget> createArticleWindow() {
    auto window = std::make_unique<QWidget>();
    window->setObjectName("frmEticheteArticole");
    window->setWindowTitle("frmEticheteArticole");
    window->setFont(QFont("Segoe UI", 9));
    window->resize(1082, 522);
    // Closing the main window ends the program, also while this one is open.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    return window;
}

} // namespace

ApplicationWindows::ApplicationWindows(const Settings& settings, const QString& applicationName,
                                       const QString& loginFilePath)
    : frmMenuTarvel_(std::make_unique<TfrmMenuTarvel>()),
      dmCon_(std::make_unique<TdmCon>(settings)),
      frmLogin_(std::make_unique<TfrmLogin>(*dmCon_, applicationName, loginFilePath)),
      frmEticheteArticole_(createArticleWindow()) {
    frmMenuTarvel_->attach(dmCon_.get(), frmLogin_.get(), frmEticheteArticole_.get());
}

ApplicationWindows::~ApplicationWindows() = default;

} // namespace wtarvel
