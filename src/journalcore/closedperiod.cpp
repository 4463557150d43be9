/*
 * Reads and moves the date up to which the journal is closed, and turns it into the refusals,
 * warnings and confirmations the windows show. Checks go from the date in `TCHIUSURA` to a message
 * text, where an empty text means nothing stands in the way. The two writers share `TSDatabase`:
 * they end its open transaction, write and seal under a guard, commit, and leave it started again
 * whether the write succeeded or threw `DbError`. They check neither the date nor a password
 * themselves, so `problemWith()` and `passwordAccepted()` have to be asked beforehand.
 */
#include "journalcore/closedperiod.h"

#include "crypto/historymac.h"
#include "store/archivepassword.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/historyseal.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <QStringList>

namespace {

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QDate ClosedPeriod::closedUpTo() const
{
    // No closing set is a NULL `DATA`, which `toDate()` turns into an invalid date.
    return Query::scalar(*m_dm.TSGenerico,
                         QStringLiteral("SELECT DATA FROM TCHIUSURA WHERE ID = 1"))
        .toDate();
}

QString ClosedPeriod::refusalFor(const QDate &day) const
{
    const QDate closed = closedUpTo();
    // The closing day itself is closed: with 31/12/2023 set, an entry of that day is refused and
    // one of 01/01/2024 is not. Without a closing date, or for an entry without a date, nothing is
    // refused.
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
    // Both dates count, or an entry could be moved out of a closed period by giving it an open
    // date. The stored one is read again here, not taken from the editor. Returning at the first
    // refusal shows the user one message, not two.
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
    // MIN over no rows is NULL, hence an invalid date for an empty journal.
    return Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT MIN(DATA) FROM TPNOTA")).toDate();
}

QString ClosedPeriod::problemWith(const QDate &day, const QDate &today) const
{
    // The order matters: later checks compare and print `day`, so it must be a date by then. Today
    // and the day of the first entry are both accepted.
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

namespace {

// "p1$" + salt + "$" + PBKDF2-HMAC-SHA256 of the password, both hex: slow on purpose,
// so that the verifier read from the archive does not give the password away.
QString reopeningVerifier(const QString &password, const HistoryMac::Salt &salt)
{
    const QByteArray bytes = password.toUtf8();
    // `derive()` gets a view into `bytes`, which must therefore outlive the call.
    const HistoryMac::Key k =
        HistoryMac::derive(std::string_view(bytes.constData(), size_t(bytes.size())), salt);
    return QStringLiteral("p1$%1$%2")
        .arg(QString::fromStdString(HistoryMac::toHex(salt.data(), salt.size())),
             QString::fromStdString(HistoryMac::toHex(k.data(), k.size())));
}

} // namespace

bool ClosedPeriod::passwordAccepted(const QString &password) const
{
    const QString stored =
        Query::scalar(*m_dm.TSGenerico,
                      QStringLiteral("SELECT RIAPERTURA FROM TCHIUSURA WHERE ID = 1"))
            .toString();
    // The same test as in `hasReopeningPassword()`: NULL reads as an empty text, and the archive's
    // password then decides.
    if (stored.isEmpty())
        return ArchivePassword(m_dm).check(password);
    const QStringList parts = stored.split(QLatin1Char('$'));
    HistoryMac::Salt salt{};
    if (parts.size() != 3 || parts[0] != QLatin1String("p1") ||
        !HistoryMac::fromHex(parts[1].toStdString(), salt))
        return false; // a verifier the program did not write opens nothing
    // The password is derived again with the stored salt, so an equal password gives the same
    // whole text, prefix and salt included.
    return HistoryMac::same(reopeningVerifier(password, salt).toStdString(), stored.toStdString());
}

bool ClosedPeriod::hasReopeningPassword() const
{
    return !Query::scalar(*m_dm.TSGenerico,
                          QStringLiteral("SELECT RIAPERTURA FROM TCHIUSURA WHERE ID = 1"))
                .toString()
                .isEmpty();
}

void ClosedPeriod::setReopeningPassword(const QString &password)
{
    Transaction &tr = *m_dm.TSDatabase;
    // Ends whatever transaction is open, committing its pending work, so that the write below has
    // one of its own.
    if (tr.isActive())
        tr.commit();
    tr.start();
    try {
        WriteGuard write(tr);
        // An empty password stores NULL, not a verifier of the empty text. Each call draws a new
        // salt, so setting the same password twice stores different texts.
        Query::run(tr, QStringLiteral("UPDATE TCHIUSURA SET RIAPERTURA = ? WHERE ID = 1"),
                   {password.isEmpty()
                        ? QVariant()
                        : QVariant(reopeningVerifier(password, HistoryMac::randomSalt()))});
        // Sealed after the update and before the commit, so the new value and its seal are
        // committed together.
        HistorySeal::sealReopening(tr);
        write.commit();
    } catch (const DbError &) {
        tr.start();
        throw;
    }
    tr.start();
}

QVector<ClosingRecord> ClosedPeriod::closings() const
{
    // The system's user where one was recorded, otherwise the engine's. The values below are read
    // by position, so the column order must match.
    Query q(*m_dm.TSGenerico,
            QStringLiteral("SELECT ID, AZIONE, DATA, PRECEDENTE, MOMENTO, COALESCE(UTENTESO, "
                           "UTENTE), MACCHINA, INDIRIZZO FROM TCHIUSURE ORDER BY ID DESC"));
    q.execute();
    QVector<ClosingRecord> list;
    while (q.next()) {
        ClosingRecord r;
        r.id = q.value(0).toLongLong();
        r.action = q.value(1).toString();
        r.date = q.value(2).toDate();
        r.previous = q.value(3).toDate();
        r.moment = q.value(4).toDateTime();
        r.user = q.value(5).toString();
        r.machine = q.value(6).toString();
        const QString address = q.value(7).toString();
        // An address equal to the machine's name is not repeated: "PC1" with address "host"
        // becomes "PC1 (host)", and an address alone stands as the machine.
        if (!address.isEmpty() && address != r.machine)
            r.machine = r.machine.isEmpty()
                            ? address
                            : r.machine + QStringLiteral(" (") + address + QLatin1Char(')');
        list.append(r);
    }
    return list;
}

QString ClosedPeriod::reopeningText(const QDate &current, const QDate &day)
{
    if (!day.isValid())
        return QStringLiteral("Sarà riaperto tutto il periodo fino al %1.").arg(dayText(current));
    // `day` stays closed, so reopening starts the day after: from 31/12/2023 back to 30/06/2023
    // reads "dal 01/07/2023 al 31/12/2023".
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
        // MATCHING (ID) keeps the table to its one row with ID 1. `RIAPERTURA` is not listed, so
        // an existing reopening password survives. An invalid `day` stores NULL, which
        // `closedUpTo()` reads back as nothing closed.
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
