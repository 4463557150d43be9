#include "store/writeguard.h"

#include "store/dberror.h"
#include "store/tableview.h"
#include "store/transaction.h"

namespace {

const QString kSavepoint = QStringLiteral("TACCURO_WRITE");

} // namespace

WriteGuard::WriteGuard(Transaction &tr) : m_tr(tr)
{
    try {
        m_tr.savepoint(kSavepoint);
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
            m_tr.rollbackToSavepoint(kSavepoint);
            m_tr.releaseSavepoint(kSavepoint);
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
    if (m_view && m_view->hasPendingUpdates())
        m_view->applyUpdates();
    m_tr.commit();
    m_committed = true;
    if (restart)
        m_tr.start();
}
