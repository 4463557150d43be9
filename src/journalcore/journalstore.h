#pragma once

#include "journalcore/journalentry.h"

#include <QVariantList>
#include <QVector>

#include <optional>

class RecordStore;
class RecordWrite;
class TDM;
struct HistoryRow;

// The one writer of the journal TPNOTA. A new entry (ID 0) gets its ID by the next-ID
// rule here and nowhere else; the history's action (TACCURO_AZIONE) is set here for
// an import or a restore and cleared after it; a change or deletion of an entry the
// caller read (`asRead`) is refused with RowConflictError and its Italian message when
// another user changed or deleted it since; an entry dated in the closed period is
// refused by the archive with "Il periodo fino al … è chiuso: …" (DbError). Each write
// is announced on TDM::Changes ("TPNOTA") once committed; the register's cached day
// sums learn of it from the journal transaction's write count.
//
// Given a RecordWrite, the store writes inside it and the caller commits it; without,
// each call commits on its own, in the journal's transaction (TSTPNota).
class JournalStore final
{
public:
    explicit JournalStore(TDM &dm, RecordWrite *write = nullptr);

    std::optional<JournalEntry> load(int id) const;
    // Stores the entry, new or changed; gives it back as stored, with its ID.
    JournalEntry save(const JournalEntry &entry, const std::optional<JournalEntry> &asRead = {});
    void remove(int id, const std::optional<JournalEntry> &asRead = {});
    // Writes a deleted entry back with the values its history kept (a NULL amount
    // stays NULL), under its own ID or, when `newId`, the next one; recorded as
    // restored, naming the history row it came from. Gives the ID written.
    qint64 restore(const HistoryRow &row, bool newId = false);
    // Writes new entries, recorded as imported; gives them back with their IDs, in
    // their order.
    QVector<JournalEntry> import(const QVector<JournalEntry> &entries);

    // The entry as the row of TPNOTA, in JournalColumns order, and back.
    static QVariantList columns(const JournalEntry &entry);
    static JournalEntry fromColumns(const QVariantList &row);

private:
    RecordStore records() const;

    TDM &m_dm;
    RecordWrite *m_write;
};
