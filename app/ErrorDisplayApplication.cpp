#include "app/ErrorDisplayApplication.h"

#include "app_core/ApplicationName.h"
#include "app_core/ErrorText.h"
#include "platform/EventHandler.h"

#include <QMessageBox>

namespace wtarvel {

void showCriticalBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    // Messages quote file names and database values: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec(); // focus goes back to the widget that had it when the box closes
}

ErrorDisplayApplication::ErrorDisplayApplication(int& argc, char** argv)
    : QApplication(argc, argv), applicationKey_(applicationNameFromPath(
                                    argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString())),
      errorBox_(showCriticalBox) {
    platform::setErrorReporter([this](const std::exception_ptr& error) { showError(error); });
}

ErrorDisplayApplication::~ErrorDisplayApplication() {
    platform::setErrorReporter(nullptr);
}

bool ErrorDisplayApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
        return true;
    }
}

void ErrorDisplayApplication::showError(const std::exception_ptr& error) {
    errorBox_(applicationKey_, errorBoxText(error));
}

} // namespace wtarvel
