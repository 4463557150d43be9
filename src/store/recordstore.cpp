/*
 * Loads, saves and deletes single rows through a RecordTable, inside the caller's RecordWrite or
 * one opened for the call. Saving and deleting share one order: the row statement with its notices
 * around it, the note of the change, then the commit if the write is their own. A statement that
 * throws skips the rest.
 */
#include "store/recordstore.h"

#include "store/recordtable.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

#include <QVector>

namespace {

// Runs the row statement, told around it when `announce`.
template <typename Statement>
void announced(bool announce, RecordWrite &write, const QString &table, const QVariantList &stored,
               const QVariantList &next, Statement statement)
{
    RecordChanges *changes = announce ? write.dm().Changes : nullptr;
    if (changes)
        changes->announceWriting(&write.transaction(), table,
                                 QVector<QVariant>(stored.begin(), stored.end()),
                                 QVector<QVariant>(next.begin(), next.end()));
    statement();
    // Not reached when the statement throws, so a listener told of a coming write cannot count on
    // this second notice.
    if (changes)
        changes->announceWritten(&write.transaction(), table);
}

} // namespace

RecordStore::RecordStore(TDM &dm, Transaction &own, RecordWrite *write, const RecordTable &table)
    : m_dm(dm), m_own(own), m_write(write), m_table(table)
{
}

std::optional<QVariantList> RecordStore::load(int id) const
{
    // Inside a caller's write this also sees rows that write has not committed yet.
    return m_table.load(m_write ? m_write->transaction() : m_own, id);
}

QVariantList RecordStore::save(QVariantList row, const std::optional<QVariantList> &asRead,
                               bool readBack)
{
    std::optional<RecordWrite> own;
    // `own` is filled only without a caller's write; whether it holds a value decides below who
    // commits.
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, m_own);
    const int idColumn = m_table.idColumn();
    const bool isNew = row.value(idColumn).toInt() == 0;
    if (isNew) {
        row[idColumn] = write.nextId(m_table.table());
        announced(m_announce, write, m_table.table(), {}, row,
                  [&] { m_table.insert(write.transaction(), row); });
    } else {
        announced(m_announce, write, m_table.table(), asRead ? *asRead : row, row,
                  [&] { m_table.update(write.transaction(), row, asRead); });
    }
    const int id = row.value(idColumn).toInt();
    // Read before the commit, in the writing transaction, so the row just written is visible.
    if (readBack)
        if (const std::optional<QVariantList> stored = m_table.load(write.transaction(), id))
            row = *stored;
    write.note(
        {m_table.table(), isNew ? RecordChange::Kind::Added : RecordChange::Kind::Changed, id});
    if (own)
        own->commit();
    return row;
}

void RecordStore::remove(int id, const std::optional<QVariantList> &asRead)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, m_own);
    // With no row read, listeners get a full-width row that is null but for its ID.
    QVariantList unread(m_table.names().size());
    unread[m_table.idColumn()] = id;
    announced(m_announce, write, m_table.table(), asRead ? *asRead : unread, {},
              [&] { m_table.remove(write.transaction(), id, asRead); });
    write.note({m_table.table(), RecordChange::Kind::Removed, id});
    if (own)
        own->commit();
}

QVariantList RecordStore::rowOf(const RecordTable &table, const QVariantMap &columns)
{
    QVariantList row;
    // A column the map lacks gives an invalid value, which is bound as NULL.
    for (const QString &name : table.names())
        row << columns.value(name);
    return row;
}
