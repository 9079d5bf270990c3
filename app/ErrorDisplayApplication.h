#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace wtarvel {

// The error box: an application-modal critical message box with the text as
// it is (plain text) and an OK button; returns when it is closed.
void showCriticalBox(const QString& caption, const QString& text);

// The application object. Every error that leaves an event handler ends that
// handler and is shown in an application-modal error box; the event loop then
// goes on. Handlers never catch their own errors: they run through
// platform::runHandler, which reports here, and notify() catches whatever
// else escapes an event.
class ErrorDisplayApplication : public QApplication {
  public:
    ErrorDisplayApplication(int& argc, char** argv);
    ~ErrorDisplayApplication() override;

    // The application name derived from the program file ("wtarvel").
    QString applicationKey() const { return applicationKey_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error as the error box does. Tests replace the box with a
    // recorder of the texts it would show.
    void showError(const std::exception_ptr& error);
    using ErrorBox = std::function<void(const QString& caption, const QString& text)>;
    void setErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

  private:
    QString applicationKey_;
    ErrorBox errorBox_;
};

} // namespace wtarvel
