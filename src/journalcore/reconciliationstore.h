#pragma once

#include "journalcore/journalentry.h"
#include "journalcore/reconciliation.h"
#include "store/dberror.h"

#include <QHash>
#include <QVector>

#include <optional>

class RecordWrite;
class TDM;

// A reconciliation that cannot be concluded or undone as the window saw the bank:
// another program reconciled it meanwhile. The message says so in Italian.
class ReconciliationConflict final : public DbError
{
public:
    using DbError::DbError;
};

// The one writer of the reconciliation marks (TRICONCILIAZIONI, TRICONCILIATI), beside
// the journal's writer since the marks belong to the journal's entries: it concludes
// a reconciliation (its marks and balance in one transaction), undoes a bank's last
// one, and breaks the mark of an entry whose date, bank, bank amount or existence is
// about to change (which the archive refuses while the mark stands). Balances are the
// register's sums (whole millionths of the bank columns), shown and kept to the cent.
//
// Given a RecordWrite, the store writes inside it and the caller commits it; without,
// each call commits on its own, in the journal's transaction (TSTPNota).
class ReconciliationStore final
{
public:
    explicit ReconciliationStore(TDM &dm, RecordWrite *write = nullptr);

    // The bank's last reconciliation.
    std::optional<Reconciliation> last(const QString &bank) const;
    std::optional<Reconciliation> load(int id) const;
    // The balance of the bank's entries marked reconciled now.
    Money reconciledBalance(const QString &bank) const;
    // The bank's entries up to `upTo` that move its money and are not reconciled, by
    // date and ID.
    QVector<JournalEntry> unreconciled(const QString &bank, const QDate &upTo) const;
    // The bank's entries from `from` to `to` that are reconciled.
    QVector<JournalEntry> reconciled(const QString &bank, const QDate &from, const QDate &to) const;
    // The entries a reconciliation marked, by date and ID, as they are now.
    QVector<JournalEntry> entriesOf(int reconciliation) const;
    std::optional<ReconciledMark> mark(int entryId) const;
    // The day of each reconciled entry dated from `from` to `to`, by ID.
    QHash<int, QDate> marks(const QDate &from, const QDate &to) const;

    // Marks the entries reconciled with the statement of `r` (its bank, day and
    // balance; `r.previous` the last reconciliation the caller saw) and gives it back
    // concluded. ReconciliationConflict when another program concluded one of the
    // bank since or marked one of the entries; DbError for an entry that is gone or
    // is not of the bank up to the statement's day.
    Reconciliation conclude(const Reconciliation &r, const QVector<int> &entryIds);
    // Takes back the bank's last reconciliation as a whole; `seen` is the one the
    // caller showed (ReconciliationConflict when it is no longer the last).
    void undoLast(const QString &bank, int seen);
    // Lets the journal's transaction change or delete the reconciled entry once, the
    // user having agreed: the archive refuses it otherwise. The change's own
    // transaction must then break the mark (breakAllowed).
    void allowBreaking(int entryId);
    // After the entry's change of its date, bank or bank amounts or its deletion
    // (`deleted`), in the same transaction: breaks the mark that allowBreaking() let
    // go, if any; the reconciliation keeps it, broken, with when and why.
    void breakAllowed(int entryId, bool deleted);

    // "la riconciliazione di Banca X con l'estratto conto del 31/03/2026"
    static QString describe(const ReconciledMark &mark);
    // True when saving `changed` over `stored` breaks a mark: its date, bank or bank
    // amounts differ.
    static bool breaksMark(const JournalEntry &stored, const JournalEntry &changed);

private:
    TDM &m_dm;
    RecordWrite *m_write;
};
