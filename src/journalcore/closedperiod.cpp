#include "journalcore/closedperiod.h"

#include "store/archivepassword.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/historyseal.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

namespace {

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QDate ClosedPeriod::closedUpTo() const
{
    return Query::scalar(*m_dm.TSGenerico,
                         QStringLiteral("SELECT DATA FROM TCHIUSURA WHERE ID = 1"))
        .toDate();
}

QString ClosedPeriod::refusalFor(const QDate &day) const
{
    const QDate closed = closedUpTo();
    if (!closed.isValid() || !day.isValid() || day > closed)
        return {};
    return ClosingSchema::closedMessage(closed);
}

bool ClosedPeriod::refuses(const QDate &day) const
{
    const QString refusal = refusalFor(day);
    if (refusal.isEmpty())
        return false;
    m_dm.Notifica(refusal);
    return true;
}

bool ClosedPeriod::refusesSaving(qint64 id, const QDate &day) const
{
    if (id != 0) {
        const QDate stored =
            Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT DATA FROM TPNOTA WHERE ID = ?"),
                          {id})
                .toDate();
        if (refuses(stored))
            return true;
    }
    return refuses(day);
}

QDate ClosedPeriod::firstEntryDate() const
{
    return Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT MIN(DATA) FROM TPNOTA")).toDate();
}

QString ClosedPeriod::problemWith(const QDate &day, const QDate &today) const
{
    if (!day.isValid())
        return QStringLiteral("Attenzione, non è stata specificata la data fino alla quale il "
                              "periodo è chiuso!");
    if (day > today)
        return QStringLiteral("Attenzione, il periodo non può essere chiuso oltre la data di "
                              "oggi (%1)!")
            .arg(dayText(today));
    const QDate first = firstEntryDate();
    if (!first.isValid())
        return QStringLiteral("Attenzione, la Prima Nota non ha movimenti: non c'è nessun "
                              "periodo da chiudere.");
    if (day < first)
        return QStringLiteral("Attenzione, la data %1 precede il primo movimento (%2): non c'è "
                              "nessun periodo da chiudere.")
            .arg(dayText(day), dayText(first));
    return {};
}

bool ClosedPeriod::passwordAccepted(const QString &password) const
{
    return ArchivePassword(m_dm).check(password);
}

QString ClosedPeriod::reopeningText(const QDate &current, const QDate &day)
{
    if (!day.isValid())
        return QStringLiteral("Sarà riaperto tutto il periodo fino al %1.").arg(dayText(current));
    return QStringLiteral("Sarà riaperto il periodo dal %1 al %2.")
        .arg(dayText(day.addDays(1)), dayText(current));
}

void ClosedPeriod::setClosedUpTo(const QDate &day)
{
    Transaction &tr = *m_dm.TSDatabase;
    // A fresh snapshot, so a closing committed by another program meanwhile is
    // overwritten knowingly rather than failing as a conflict.
    if (tr.isActive())
        tr.commit();
    tr.start();
    try {
        WriteGuard write(tr);
        Query::run(tr,
                   QStringLiteral("UPDATE OR INSERT INTO TCHIUSURA (ID, DATA, MOMENTO) "
                                  "VALUES (1, ?, CURRENT_TIMESTAMP) MATCHING (ID)"),
                   {day.isValid() ? QVariant(day) : QVariant()});
        // The closing the trigger recorded is the program's own: sealed with it.
        HistorySeal::sealClosings(tr);
        write.commit();
    } catch (const DbError &) {
        tr.start(); // the guard took the write back; readers go on in a transaction
        throw;
    }
    tr.start();
}
