/*
 * Reads and writes the links between due dates and journal entries. Reading methods go through
 * reading(), which picks the caller's write when there is one, so they also see rows saved there
 * but not yet committed. Writing methods use that same write or open one of their own, note the
 * change for each row, and commit only a write they opened. A caller who passes a RecordWrite must
 * therefore commit it.
 */
#include "paymentscore/paymentstore.h"

#include "store/query.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TPAGAMENTI");

// Expects ID, SCADENZA, MOVIMENTO and IMPORTO as the first four columns, in this order;
// paidEntries() puts its further columns after them.
Payment paymentOf(const Query &q)
{
    Payment p;
    p.id = q.value(0).toInt();
    p.dueDate = q.value(1).toInt();
    p.entry = q.value(2).toInt();
    p.amount = Money::fromDouble(q.value(3).toDouble());
    return p;
}

} // namespace

PaymentStore::PaymentStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

Transaction &PaymentStore::reading() const
{
    return m_write ? m_write->transaction() : *m_dm.TSGenerico;
}

QVector<Payment> PaymentStore::ofDueDate(int dueDate) const
{
    Query q(reading(), QStringLiteral("SELECT ID, SCADENZA, MOVIMENTO, IMPORTO FROM TPAGAMENTI "
                                      "WHERE SCADENZA = ? ORDER BY ID"));
    q.bind(0, dueDate);
    q.execute();
    QVector<Payment> out;
    while (q.next())
        out << paymentOf(q);
    return out;
}

std::optional<Payment> PaymentStore::ofEntry(int entry) const
{
    Query q(reading(), QStringLiteral("SELECT ID, SCADENZA, MOVIMENTO, IMPORTO FROM TPAGAMENTI "
                                      "WHERE MOVIMENTO = ?"));
    q.bind(0, entry);
    q.execute();
    // Only the first row is read: an entry is taken to pay one due date at most.
    if (!q.next())
        return std::nullopt;
    return paymentOf(q);
}

Money PaymentStore::paid(int dueDate) const
{
    // Each payment becomes Money before it is added, so the sum is not made in floating point.
    Money sum;
    for (const Payment &p : ofDueDate(dueDate))
        sum += p.amount;
    return sum;
}

// The join drops due dates without payments: an ID absent from the result has had nothing paid,
// which the caller must allow for.
QHash<int, Money> PaymentStore::paidOfOpen() const
{
    Query q(reading(), QStringLiteral("SELECT P.SCADENZA, SUM(P.IMPORTO) FROM TPAGAMENTI P JOIN "
                                      "TSCADENZE S ON S.ID = P.SCADENZA WHERE "
                                      "COALESCE(S.COMPLETATO, 0) <> 1 GROUP BY P.SCADENZA"));
    q.execute();
    QHash<int, Money> out;
    while (q.next())
        out.insert(q.value(0).toInt(), Money::fromDouble(q.value(1).toDouble()));
    return out;
}

QVector<PaymentStore::PaidEntry> PaymentStore::paidEntries(int dueDate) const
{
    // The left join keeps a payment whose entry is not found; its date is then invalid and its
    // operation empty.
    Query q(reading(), QStringLiteral("SELECT P.ID, P.SCADENZA, P.MOVIMENTO, P.IMPORTO, N.DATA, "
                                      "N.DESCRIZIONE FROM TPAGAMENTI P LEFT JOIN TPNOTA N ON "
                                      "N.ID = P.MOVIMENTO WHERE P.SCADENZA = ? ORDER BY "
                                      "N.DATA, P.ID"));
    q.bind(0, dueDate);
    q.execute();
    QVector<PaidEntry> out;
    while (q.next()) {
        PaidEntry e;
        e.payment = paymentOf(q);
        e.date = q.value(4).toDate();
        e.operation = q.value(5).toString();
        out << e;
    }
    return out;
}

Payment PaymentStore::save(const Payment &payment)
{
    std::optional<RecordWrite> own;
    // `own` is filled only when no write was given, and is declared outside so that it lives as
    // long as the reference to it. If a statement below throws, it goes without being committed.
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Payment saved = payment;
    const bool isNew = saved.id == 0;
    // The archive's edge: the exact amount becomes the DOUBLE column here only.
    const QVariantList values = {saved.dueDate, saved.entry, saved.amount.toDouble()};
    if (isNew) {
        // The new ID is set on the copy, so callers must go on with the returned payment, as
        // settle() does; saving the one they passed again would insert a second row.
        saved.id = write.nextId(kTable);
        Query::run(write.transaction(),
                   QStringLiteral("INSERT INTO TPAGAMENTI (ID, SCADENZA, MOVIMENTO, IMPORTO) "
                                  "VALUES (?, ?, ?, ?)"),
                   QVariantList{saved.id} + values);
    } else {
        // The same values serve both statements: the ID goes in front of them for the insert and
        // behind them here, where it is the last parameter.
        Query::run(write.transaction(),
                   QStringLiteral("UPDATE TPAGAMENTI SET SCADENZA = ?, MOVIMENTO = ?, IMPORTO = ? "
                                  "WHERE ID = ?"),
                   values + QVariantList{saved.id});
    }
    write.note({kTable, isNew ? RecordChange::Kind::Added : RecordChange::Kind::Changed, saved.id});
    if (own)
        own->commit();
    return saved;
}

void PaymentStore::remove(int id)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Query::run(write.transaction(), QStringLiteral("DELETE FROM TPAGAMENTI WHERE ID = ?"), {id});
    write.note({kTable, RecordChange::Kind::Removed, id});
    if (own)
        own->commit();
}

void PaymentStore::removeOfDueDate(int dueDate)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    // Read through `write` and not through this object: without a caller's write, this object
    // reads in another transaction than the one that deletes.
    const QVector<Payment> payments = PaymentStore(m_dm, &write).ofDueDate(dueDate);
    // Deleted one by one, since each removed row is noted under its own ID.
    for (const Payment &p : payments) {
        Query::run(write.transaction(), QStringLiteral("DELETE FROM TPAGAMENTI WHERE ID = ?"),
                   {p.id});
        write.note({kTable, RecordChange::Kind::Removed, p.id});
    }
    // A single commit after the loop, so that the payments go together or not at all.
    if (own)
        own->commit();
}
