/*
 * Decides at each step() whether to let events run, show the dialog or report a stop. One clock
 * times both the gap between event runs and the delay before the dialog appears.
 */
#include "reports/exportprogress.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

constexpr qint64 kShowAfterMs = 500;
constexpr qint64 kEventsEveryMs = 40;

} // namespace

ExportProgress::ExportProgress(QWidget *parent, int total) : m_parent(parent), m_total(total)
{
    m_clock.start();
}

ExportProgress::~ExportProgress()
{
    delete m_dialog.data();
}

bool ExportProgress::step(int done)
{
    if (!m_parent || m_cancelled)
        return !m_cancelled;
    const qint64 now = m_clock.elapsed();
    // After events at 100 ms, a call at 130 returns at once and one at 140 goes on. The last step,
    // with done equal to the total, is not skipped.
    if (now - m_lastEvents < kEventsEveryMs && done < m_total)
        return true;
    m_lastEvents = now;
    if (!m_dialog && now > kShowAfterMs) {
        m_dialog = new QProgressDialog(QStringLiteral("Esportazione in corso..."),
                                       QStringLiteral("Annulla"), 0, m_total, m_parent);
        m_dialog->setWindowTitle(QStringLiteral("Esportazione"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
    }
    if (m_dialog) {
        // Asked before setValue: reaching the maximum would reset the cancel flag.
        QApplication::processEvents();
        // The events just run may have destroyed the dialog, so the QPointer is tested again.
        if (m_dialog && m_dialog->wasCanceled()) {
            m_cancelled = true;
            return false;
        }
        if (m_dialog)
            m_dialog->setValue(qMin(done, m_total));
    }
    return true;
}
