#pragma once

#include "base/ProgressReporter.h"

#include <QElapsedTimer>
#include <chrono>
#include <exception>
#include <memory>

class QProgressDialog;
class QWidget;

namespace wtarvel {

// The operator stopped an export with Cancel: a choice, not an error.
class ExportCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "Export cancelled"; }
};

// The progress of an export as the operator sees it. An export that runs
// longer than a moment gets a modal dialog with the stage's text, its
// progress and a Cancel button; until then nothing shows. Every so often it
// lets the application handle its events, so that the windows repaint
// (the grid, kept from repainting by the export, stays as it was) and
// Cancel can be pressed; user input waits until the dialog blocks the
// windows behind it. advance() and stillWorking() throw ExportCancelled
// once Cancel was pressed.
class ExportProgressDialog final : public ProgressReporter {
  public:
    struct Timing {
        std::chrono::milliseconds showAfter{1000};
        std::chrono::milliseconds eventInterval{50};
    };

    explicit ExportProgressDialog(QWidget* owner, Timing timing);
    ~ExportProgressDialog() override;
    ExportProgressDialog(const ExportProgressDialog&) = delete;
    ExportProgressDialog& operator=(const ExportProgressDialog&) = delete;

    void beginStage(int stepCount) override;
    void advance() override;
    void endStage() override;
    void stillWorking() override;

    // The dialog, once it is shown (else null).
    QProgressDialog* dialog() const { return dialog_.get(); }

  private:
    void showDialog();
    void showStage();

    QWidget* owner_;
    Timing timing_;
    QElapsedTimer clock_;
    std::chrono::milliseconds lastEvents_{0};
    std::unique_ptr<QProgressDialog> dialog_;
    int stage_ = -1; // stages begun so far, minus one
    int stepCount_ = 0;
    int step_ = 0;
};

} // namespace wtarvel
