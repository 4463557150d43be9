#pragma once

#include <QString>

class TableView;
class Transaction;

// One write to the archive: the statements run while the guard lives, and commit()
// makes them stand. A guard left without commit() (an exception, an early return)
// takes back what was written since it was made (back to a savepoint, so the
// transaction keeps its snapshot; the whole transaction when that fails), so no
// half-written change stays behind for a later commit to store. The view keeps what
// it held (a row in edit stays in edit, held-back changes stay held back) for the
// user to correct and save again, unless the guard is told to drop the held-back
// changes. Readers that keep figures of the rows learn of the undoing from the
// transaction's write count or its rollback.
//
//     WriteGuard write(view);
//     view.post();
//     write.commit();
class WriteGuard final
{
public:
    explicit WriteGuard(Transaction &tr);
    enum class OnFailure { KeepUpdates, DiscardUpdates };
    // The view's transaction, with the view's held-back changes applied by commit().
    explicit WriteGuard(TableView &view, OnFailure onFailure = OnFailure::KeepUpdates);
    ~WriteGuard();
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

    // Applies the view's held-back changes, if any, and commits; starts the
    // transaction again when `restart` (for views that keep reading in it).
    void commit(bool restart = false);
    bool isCommitted() const { return m_committed; }

private:
    Transaction &m_tr;
    TableView *m_view = nullptr;
    bool m_discard = false;
    bool m_committed = false;
    QString m_name; // of the savepoint
    bool m_savepoint = false;
};
