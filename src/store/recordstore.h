#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <optional>

class RecordTable;
class RecordWrite;
class TDM;
class Transaction;

// What the writers of one row per value (due dates, contacts, …) share: a row's
// load by its ID, its save, new or changed, and its deletion, through the table's
// statements (RecordTable), inside the caller's RecordWrite or, without one, in a
// write of their own on the table's transaction, committed at once. A new row (ID 0
// in its ID column) gets the next ID (RecordWrite::nextId); a change or deletion of a
// row the caller read (`asRead`) is refused with RowConflictError when another user
// changed or deleted it since. Each write is noted for TDM::Changes.
class RecordStore final
{
public:
    // `own`: the transaction of the writes made without a RecordWrite, and of loads.
    RecordStore(TDM &dm, Transaction &own, RecordWrite *write, const RecordTable &table);

    // Tells TDM::Changes around each row statement what is about to be written and
    // that it was (RecordChanges::announceWriting), for the readers that keep figures
    // of the table's rows in the writer's transaction.
    void announceRows() { m_announce = true; }

    std::optional<QVariantList> load(int id) const;
    // Gives the row as stored, with its ID; as the archive holds it after the write
    // when `readBack` (a FLOAT column keeps less than the value gave).
    QVariantList save(QVariantList row, const std::optional<QVariantList> &asRead,
                      bool readBack = false);
    void remove(int id, const std::optional<QVariantList> &asRead);
    // A view's row (its columns by name) in the table's column order.
    static QVariantList rowOf(const RecordTable &table, const QVariantMap &columns);

private:
    TDM &m_dm;
    Transaction &m_own;
    RecordWrite *m_write;
    const RecordTable &m_table;
    bool m_announce = false;
};
