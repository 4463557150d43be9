/*
 * Keeps the completed flag of a due date in step with the journal entries that pay it. settle()
 * makes the link between the two, entryRemoved() and entryChanged() follow what later happens to
 * the entry, and dueDateRemoved() clears the links from the other side. These steps work in the
 * caller's RecordWrite and leave its commit to the caller. payDueDate() shows the whole path:
 * fresh snapshots, entry saved, due date settled, commit, fresh snapshots again.
 */
#include "paymentscore/duedatepayments.h"

#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "journalcore/journalstore.h"
#include "paymentscore/paymentrefused.h"
#include "paymentscore/paymentstore.h"
#include "paymentscore/seriesstore.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"

DueDatePayments::DueDatePayments(TDM &dm, RecordWrite &write) : m_dm(dm), m_write(write) {}

// In less out, over cash and bank together: 30 out of the cash and 70 out of the bank give -100,
// so 100 is paid. A transfer from cash to bank nets to 0 and falls through to the off-cash amount.
Money DueDatePayments::amountOf(const JournalEntry &e)
{
    Money moved = (e.cashIn + e.bankIn) - (e.cashOut + e.bankOut);
    if (moved.isZero())
        moved = e.offCash;
    return moved.isNegative() ? -moved : moved;
}

QString DueDatePayments::nameOf(const DueDate &d)
{
    QString name = Formats::date(d.date) + QLatin1Char(' ') + d.description.simplified();
    if (!d.counterpart.isEmpty())
        name += QStringLiteral(" - ") + d.counterpart;
    return name;
}

Money DueDatePayments::restOf(const DueDate &d) const
{
    // IMPORTO is single precision: 84,20 reads 84,1999969; what is due is in cents.
    const Money due = d.amount.value_or(Money()).roundedToCents();
    const Money rest = due - PaymentStore(m_dm, &m_write).paid(d.id).roundedToCents();
    // With 120 paid of 100 the rest is 0, not -20: entryRemoved() and entryChanged() read a rest
    // of zero as paid in full.
    return rest.isNegative() ? Money() : rest;
}

Payment DueDatePayments::settle(const DueDate &asRead, const JournalEntry &stored,
                                const OverpaymentQuestion &overpaid)
{
    DueDateStore dueDates(m_dm, &m_write);
    // Loaded again inside the write, because the due date may have been deleted or completed since
    // the caller read it.
    const std::optional<DueDate> now = dueDates.load(asRead.id);
    if (!now)
        throw PaymentRefused(QStringLiteral("La scadenza è stata eliminata: %1. Il pagamento "
                                            "non è stato registrato.")
                                 .arg(nameOf(asRead)));
    if (now->completed)
        throw PaymentRefused(QStringLiteral("La scadenza è già completata: %1. Il pagamento "
                                            "non è stato registrato.")
                                 .arg(nameOf(*now)));
    const Money amount = amountOf(stored).roundedToCents();
    if (amount.isZero() || amount.isNegative())
        throw PaymentRefused(QStringLiteral("Il movimento non ha un importo che paghi la "
                                            "scadenza: %1.")
                                 .arg(nameOf(*now)));
    // A due date without an amount is paid by whatever its entry pays.
    const bool open = !now->amount || now->amount->isZero();
    // Taken before the payment is saved, since afterwards restOf() would already have it
    // subtracted. Without an amount the rest equals what is paid, so the question below is not
    // asked and the due date ends up completed.
    const Money rest = open ? amount : restOf(*now);
    // Without a question to ask, an overpayment is refused; the test for an empty function comes
    // first so that it is never called.
    if (amount > rest && (!overpaid || !overpaid(amount, rest)))
        throw PaymentRefused(QStringLiteral("Il pagamento di %1 supera quanto resta da pagare "
                                            "della scadenza (%2): non è stato registrato.")
                                 .arg(Formats::money(amount), Formats::money(rest)));
    Payment p;
    p.dueDate = now->id;
    p.entry = stored.id;
    p.amount = amount;
    p = PaymentStore(m_dm, &m_write).save(p);
    // Written even when it stays open: the row's change is what tells a second program
    // paying the same due date at the same time that this one came first.
    DueDate settled = *now;
    // With 100 left, a payment of 60 leaves the due date open and one of 100, or an accepted 120,
    // completes it.
    settled.completed = amount >= rest;
    // Saved against asRead and not against `now`, so that a change made by another user after the
    // caller's reading is noticed.
    dueDates.save(settled, asRead);
    // Comes after the save: advance() loads the due date again in this same write and makes the
    // next one only if it finds this one completed or past its date.
    if (settled.completed) {
        SeriesStore series(m_dm, m_write);
        if (const std::optional<SeriesStore::Occurrence> o = series.occurrenceOf(settled.id))
            series.advance(QDate::currentDate(), o->series.id);
    }
    return p;
}

std::optional<DueDate> DueDatePayments::entryRemoved(int entry)
{
    PaymentStore payments(m_dm, &m_write);
    const std::optional<Payment> p = payments.ofEntry(entry);
    if (!p)
        return std::nullopt;
    // The link goes before restOf() is asked, or the payment being removed would still count.
    payments.remove(p->id);
    DueDateStore dueDates(m_dm, &m_write);
    std::optional<DueDate> paid = dueDates.load(p->dueDate);
    // Of 100 due, paid by 100 and by 20, removing the 20 leaves the rest at 0 and the flag alone;
    // removing the 100 leaves 80 and reopens the due date.
    if (paid && paid->completed && !restOf(*paid).isZero()) {
        const DueDate read = *paid;
        paid->completed = false;
        paid = dueDates.save(*paid, read);
    }
    return paid;
}

std::optional<DueDate> DueDatePayments::entryChanged(const JournalEntry &stored)
{
    PaymentStore payments(m_dm, &m_write);
    std::optional<Payment> p = payments.ofEntry(stored.id);
    if (!p)
        return std::nullopt;
    const Money amount = amountOf(stored).roundedToCents();
    if (amount.isZero())
        return entryRemoved(stored.id);
    DueDateStore dueDates(m_dm, &m_write);
    std::optional<DueDate> paid = dueDates.load(p->dueDate);
    // Its amount as it was: the due date stays as it is, ticked by hand or not.
    if (amount == p->amount.roundedToCents())
        return paid;
    p->amount = amount;
    payments.save(*p);
    // A due date without an amount has a rest of 0 whatever is paid, so the comparison below would
    // tick it in any case; its flag is left alone.
    if (!paid || !paid->amount || paid->amount->isZero())
        return paid;
    // Read after the link is saved, so it counts the new amount: 100 due and an entry changed from
    // 100 to 60 give a rest of 40, and the due date opens again.
    const bool full = restOf(*paid).isZero();
    if (paid->completed != full) {
        const DueDate read = *paid;
        paid->completed = full;
        paid = dueDates.save(*paid, read);
        // Reached only when the flag has just turned on, so that correcting an entry makes the
        // next occurrence as settle() does.
        if (full) {
            SeriesStore series(m_dm, m_write);
            if (const std::optional<SeriesStore::Occurrence> o = series.occurrenceOf(paid->id))
                series.advance(QDate::currentDate(), o->series.id);
        }
    }
    return paid;
}

void DueDatePayments::dueDateRemoved(int dueDate)
{
    PaymentStore(m_dm, &m_write).removeOfDueDate(dueDate);
    SeriesStore(m_dm, m_write).unlink(dueDate);
}

void DueDatePayments::readAfresh(TDM &dm)
{
    if (dm.TPNota && !dm.TPNota->isEditing())
        dm.TSTPNota->commit();
    if (dm.TScadenze && !dm.TScadenze->isEditing())
        dm.TSTScadenze->commit();
}

JournalEntry payDueDate(TDM &dm, const DueDate &asRead, const JournalEntry &entry,
                        const DueDatePayments::OverpaymentQuestion &overpaid)
{
    // The journal's snapshot may be older than the due date the schedule read, whose
    // change would then be refused as another user's.
    DueDatePayments::readAfresh(dm);
    RecordWrite write(dm, *dm.TSTPNota);
    JournalEntry stored = JournalStore(dm, &write).save(entry);
    // Passes the entry as stored, not as given, because the link needs the ID it has in the
    // archive. If this throws, commit() below is not reached.
    DueDatePayments(dm, write).settle(asRead, stored, overpaid);
    write.commit();
    // The schedule's own transaction still reads from before this commit; ending it lets the
    // completed due date show.
    DueDatePayments::readAfresh(dm);
    return stored;
}
