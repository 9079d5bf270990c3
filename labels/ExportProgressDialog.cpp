#include "labels/ExportProgressDialog.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <array>

namespace wtarvel {

namespace {

// The export's stages: the rows collected, the cells laid out, the
// workbook written (the writer's own stages show as writing too).
constexpr std::array<const char*, 3> stageTexts = {
    "Se pregatesc inregistrarile",
    "Se aseaza celulele",
    "Se scrie fisierul",
};

} // namespace

ExportProgressDialog::ExportProgressDialog(QWidget* owner, Timing timing)
    : owner_(owner), timing_(timing) {
    clock_.start();
}

ExportProgressDialog::~ExportProgressDialog() = default;

void ExportProgressDialog::beginStage(int stepCount) {
    ++stage_;
    stepCount_ = std::max(0, stepCount);
    step_ = 0;
    if (dialog_ && !dialog_->wasCanceled())
        showStage();
}

void ExportProgressDialog::endStage() {
    step_ = stepCount_;
}

void ExportProgressDialog::advance() {
    ++step_;
    stillWorking();
}

void ExportProgressDialog::stillWorking() {
    const std::chrono::milliseconds now{clock_.elapsed()};
    if (now - lastEvents_ < timing_.eventInterval)
        return;
    lastEvents_ = now;
    if (!dialog_ && now >= timing_.showAfter)
        showDialog();
    if (dialog_) {
        if (!dialog_->wasCanceled()) {
            dialog_->setValue(std::min(step_, stepCount_));
            // The dialog blocks the windows; its Cancel button needs the
            // input.
            QCoreApplication::processEvents();
        }
        if (dialog_->wasCanceled())
            throw ExportCancelled();
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void ExportProgressDialog::showDialog() {
    dialog_ = std::make_unique<QProgressDialog>(owner_);
    dialog_->setWindowTitle(QStringLiteral("Export Excel"));
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // It stays up from one stage to the next, and it is shown now rather
    // than when the dialog's own estimate says so.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(0);
    showStage();
    dialog_->show();
}

void ExportProgressDialog::showStage() {
    const std::size_t text = std::size_t(std::clamp(stage_, 0, int(stageTexts.size()) - 1));
    dialog_->setLabelText(QString::fromLatin1(stageTexts[text]));
    dialog_->setRange(0, std::max(1, stepCount_));
    dialog_->setValue(0);
}

} // namespace wtarvel
