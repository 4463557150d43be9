#include "store/writeguard.h"

#include "store/dberror.h"
#include "store/tableview.h"
#include "store/transaction.h"

namespace {

// A name of its own for each guard: a savepoint of a name already taken would
// replace the outer guard's.
QString savepointName()
{
    static quint64 next = 0;
    return QStringLiteral("TACCURO_WRITE_") + QString::number(++next);
}

} // namespace

WriteGuard::WriteGuard(Transaction &tr) : m_tr(tr), m_name(savepointName())
{
    try {
        m_tr.savepoint(m_name);
        m_savepoint = true;
    } catch (const DbError &) {
        // Without a savepoint a failure takes back the whole transaction.
    }
}

WriteGuard::WriteGuard(TableView &view, OnFailure onFailure) : WriteGuard(view.transaction())
{
    m_view = &view;
    m_discard = onFailure == OnFailure::DiscardUpdates;
}

WriteGuard::~WriteGuard()
{
    if (m_committed)
        return;
    bool undone = false;
    if (m_savepoint && m_tr.isActive()) {
        try {
            m_tr.rollbackToSavepoint(m_name);
            m_tr.releaseSavepoint(m_name);
            undone = true;
        } catch (const DbError &) {
        }
    }
    if (!undone) {
        try {
            if (m_tr.isActive())
                m_tr.rollback();
        } catch (const DbError &) {
            // The archive is gone or the transaction with it: nothing of it was stored.
        }
    }
    if (m_discard && m_view && m_view->hasPendingUpdates())
        m_view->discardUpdates();
}

void WriteGuard::commit(bool restart)
{
    // The held-back changes stay held back until the commit stands: one the archive
    // refuses takes back what they wrote, and they must not be lost with it.
    const bool held = m_view && m_view->hasPendingUpdates();
    if (held)
        m_view->writeUpdates();
    m_tr.commit();
    m_committed = true;
    if (held)
        m_view->settleUpdates();
    if (restart)
        m_tr.start();
}
