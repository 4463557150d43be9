#pragma once

#include "duedatescore/duedate.h"
#include "journalcore/journalentry.h"
#include "paymentscore/payment.h"

#include <QVector>

#include <functional>
#include <optional>

class RecordWrite;
class TDM;

// Due dates paid by journal entries: the link of an entry to the due date it pays,
// the due date completed once paid in full (its series' next occurrence made) or left
// open with the rest, reopened when a paying entry goes. Every step runs inside the
// caller's RecordWrite, beside the entry's own write, so that an entry and its due
// date are stored together or not at all. The journal's and the schedule's writers
// (JournalStore, DueDateStore) write the rows, PaymentStore and SeriesStore theirs.
class DueDatePayments final
{
public:
    // Asked when an entry pays more than is left of its due date: true goes on.
    using OverpaymentQuestion = std::function<bool(Money paid, Money rest)>;

    DueDatePayments(TDM &dm, RecordWrite &write);

    // What an entry pays: the money it moves, in or out (the off-cash amount when it
    // moves neither cash nor bank).
    static Money amountOf(const JournalEntry &entry);
    // What is left to pay of a due date (never below 0; a due date without amount
    // has nothing left).
    Money restOf(const DueDate &dueDate) const;

    // Links the stored entry to the due date as it was read, with the entry's amount:
    // the due date is completed when that pays the rest, else it stays open. Refused
    // (PaymentRefused) for a due date deleted or completed since, for an entry that
    // moves no money and, unless `overpaid` says yes, for more than the rest; a due
    // date changed by another user since it was read is a RowConflictError.
    Payment settle(const DueDate &asRead, const JournalEntry &stored,
                   const OverpaymentQuestion &overpaid = {});
    // Before an entry is deleted: its link goes and the due date it paid is open
    // again when no longer paid in full. The due date it paid, if any.
    std::optional<DueDate> entryRemoved(int entry);
    // After an entry was changed: its link pays what it now moves, and its due date is
    // completed or open again as that decides; an entry that moves nothing pays
    // nothing any more. The due date it pays, if any.
    std::optional<DueDate> entryChanged(const JournalEntry &stored);
    // Before a due date is deleted: its links and its place in a series go; the
    // entries that paid it stay.
    void dueDateRemoved(int dueDate);

    // The journal's and the schedule's transactions read each in a snapshot of their
    // own, which a payment written in the other does not reach: ends each that holds
    // nothing of its own (no row in edit), so that both read the archive as it is now.
    static void readAfresh(TDM &dm);

    // "03/05/2026 Affitto - Rossi": how a message names a due date.
    static QString nameOf(const DueDate &dueDate);

private:
    TDM &m_dm;
    RecordWrite &m_write;
};

// The whole payment in one transaction of the journal: the entry stored, the due date
// settled, all or nothing. Gives the entry as stored. Throws what settle() throws,
// and the journal's refusals (a date in the closed period).
JournalEntry payDueDate(TDM &dm, const DueDate &asRead, const JournalEntry &entry,
                        const DueDatePayments::OverpaymentQuestion &overpaid = {});
