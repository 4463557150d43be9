#pragma once

#include "store/recordchanges.h"
#include "store/writeguard.h"

#include <QHash>
#include <QSet>
#include <QVector>

class TDM;
class Transaction;

// One write of one or more rows, possibly of several tables, in one transaction: the
// writers (DueDateStore, ContactStore, …) write through it, and commit() makes all of
// it stand at once and then tells the windows what changed. Left without commit(),
// nothing of it stays (a WriteGuard) and nobody is told.
//
//     RecordWrite write(*DM, *DM->TSGenerico);
//     ContactStore(*DM, &write).save(contact);
//     DueDateStore(*DM, &write).save(dueDate);
//     write.commit();
class RecordWrite final
{
public:
    RecordWrite(TDM &dm, Transaction &tr);
    RecordWrite(const RecordWrite &) = delete;
    RecordWrite &operator=(const RecordWrite &) = delete;

    TDM &dm() const { return m_dm; }
    Transaction &transaction() const { return m_tr; }

    // The ID of a new row of `table` (the first of `count` in a row): the next-ID
    // rule (TDM::ProssimoID), and never one that this write has already given, which
    // the rule does not see before the commit.
    int nextId(const QString &table, int count = 1);
    // Told to the windows once the write is committed.
    void note(const RecordChange &change) { m_changes << change; }
    // Commits (starting the transaction again when `restart`, for views that read in
    // it), then announces each change in the order written.
    void commit(bool restart = false);

private:
    TDM &m_dm;
    Transaction &m_tr;
    WriteGuard m_guard;
    QVector<RecordChange> m_changes;
    QHash<QString, int> m_lastIds; // the last ID this write gave, by table
    QSet<QString> m_followOn;      // tables whose next IDs follow on from the last
};
