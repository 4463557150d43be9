#include "paymentscore/paymentstore.h"

#include "store/query.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TPAGAMENTI");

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
    return m_write ? m_write->transaction() : *m_dm.TSTPNota;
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
    if (!q.next())
        return std::nullopt;
    return paymentOf(q);
}

Money PaymentStore::paid(int dueDate) const
{
    Money sum;
    for (const Payment &p : ofDueDate(dueDate))
        sum += p.amount;
    return sum;
}

Payment PaymentStore::save(const Payment &payment)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Payment saved = payment;
    const bool isNew = saved.id == 0;
    // The archive's edge: the exact amount becomes the DOUBLE column here only.
    const QVariantList values = {saved.dueDate, saved.entry, saved.amount.toDouble()};
    if (isNew) {
        saved.id = write.nextId(kTable);
        Query::run(write.transaction(),
                   QStringLiteral("INSERT INTO TPAGAMENTI (ID, SCADENZA, MOVIMENTO, IMPORTO) "
                                  "VALUES (?, ?, ?, ?)"),
                   QVariantList{saved.id} + values);
    } else {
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
    const QVector<Payment> payments = PaymentStore(m_dm, &write).ofDueDate(dueDate);
    for (const Payment &p : payments) {
        Query::run(write.transaction(), QStringLiteral("DELETE FROM TPAGAMENTI WHERE ID = ?"),
                   {p.id});
        write.note({kTable, RecordChange::Kind::Removed, p.id});
    }
    if (own)
        own->commit();
}
