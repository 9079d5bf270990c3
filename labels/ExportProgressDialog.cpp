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
    : m_owner(owner), m_timing(timing) {
    m_clock.start();
}

ExportProgressDialog::~ExportProgressDialog() = default;

void ExportProgressDialog::beginStage(int stepCount) {
    ++m_stage;
    m_stepCount = std::max(0, stepCount);
    m_step = 0;
    if (m_dialog && !m_dialog->wasCanceled())
        showStage();
}

void ExportProgressDialog::endStage() {
    m_step = m_stepCount;
}

void ExportProgressDialog::advance() {
    ++m_step;
    stillWorking();
}

void ExportProgressDialog::stillWorking() {
    const std::chrono::milliseconds now{m_clock.elapsed()};
    if (now - m_lastEvents < m_timing.eventInterval)
        return;
    m_lastEvents = now;
    if (!m_dialog && now >= m_timing.showAfter)
        showDialog();
    if (m_dialog) {
        if (!m_dialog->wasCanceled()) {
            m_dialog->setValue(std::min(m_step, m_stepCount));
            // The dialog blocks the windows; its Cancel button needs the
            // input.
            QCoreApplication::processEvents();
        }
        if (m_dialog->wasCanceled())
            throw ExportCancelled();
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void ExportProgressDialog::showDialog() {
    m_dialog = std::make_unique<QProgressDialog>(m_owner);
    m_dialog->setWindowTitle(QStringLiteral("Export Excel"));
    m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // It stays up from one stage to the next, and it is shown now rather
    // than when the dialog's own estimate says so.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    showStage();
    m_dialog->show();
}

void ExportProgressDialog::showStage() {
    const std::size_t text = std::size_t(std::clamp(m_stage, 0, int(stageTexts.size()) - 1));
    m_dialog->setLabelText(QString::fromLatin1(stageTexts[text]));
    m_dialog->setRange(0, std::max(1, m_stepCount));
    m_dialog->setValue(0);
}

} // namespace wtarvel
