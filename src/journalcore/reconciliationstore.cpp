/*
 * Keeps a bank's reconciliations in TRICONCILIAZIONI and the journal entries each one covers as
 * marks in TRICONCILIATI. Concluding writes the reconciliation, then one mark per entry, then the
 * balance those marks give, all in one transaction; undoing takes away the bank's latest with its
 * marks. A mark stands while its ROTTO is NULL, and the queries that tell reconciled entries from
 * open ones rest on that test. To change a reconciled entry, allowBreaking leaves its ID in a
 * transaction variable and breakAllowed, called later in the same transaction, uses it up and
 * breaks the mark. Reads and writes go through the caller's RecordWrite when there is one,
 * otherwise through the journal's transaction.
 */
#include "journalcore/reconciliationstore.h"

#include "formats/formats.h"
#include "journalcore/entryhistory.h"
#include "journalcore/journalmoney.h"
#include "journalcore/journalstore.h"
#include "store/journalcolumns.h"
#include "store/query.h"
#include "store/reconciliationtables.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QSet>

namespace {

const QString kTable = QStringLiteral("TRICONCILIAZIONI");

// An entry's columns, for a select from TPNOTA p.
QString entryColumns()
{
    // The prefix goes before the first name and the separator carries it to the others: names A
    // and B give "p.A, p.B". The order is that of JournalColumns, which fromColumns relies on when
    // it reads by position.
    return QStringLiteral("p.") + JournalColumns::names().join(QStringLiteral(", p."));
}

// The bank's money an entry moves, in millionths, as the register sums it.
QString bankMicrosSql()
{
    // Each side is coalesced by itself because a NULL on either would make the whole difference
    // NULL: 100.00 in with a NULL out must give 100000000, not NULL. Money in counts as positive,
    // money out as negative.
    return QStringLiteral("COALESCE(%1, 0) - COALESCE(%2, 0)")
        .arg(JournalMoney::microsSql("p.BANCAAVERE"), JournalMoney::microsSql("p.BANCADARE"));
}

// Marks that stand: a broken one no longer reconciles its entry.
const char *const kLiveMark = "t.ID = p.ID AND t.ROTTO IS NULL";

// The select must begin with entryColumns(), as the first JournalColumns::Count values are taken
// by position. No matching row gives an empty vector.
QVector<JournalEntry> readEntries(Transaction &tr, const QString &sql, const QVariantList &params)
{
    Query q(tr, sql);
    q.bindAll(params);
    q.execute();
    QVector<JournalEntry> entries;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < JournalColumns::Count; ++c)
            row << q.value(c);
        entries << JournalStore::fromColumns(row);
    }
    return entries;
}

Money cents(const QVariant &v)
{
    return Money::fromCents(v.toLongLong());
}

// A cent is 10000 millionths, so rounding first makes the division exact: 12.34 is 12340000
// millionths and gives 1234. Dividing without rounding would cut off the fraction of a cent.
qint64 toCents(Money m)
{
    return m.roundedToCents().micros() / 10000;
}

// Reads by position, so it must change together with kReconciliationColumns. A NULL PRECEDENTE or
// IMPORTAZIONE comes out as 0, which the struct takes as none.
Reconciliation fromRow(const Query &q)
{
    Reconciliation r;
    r.id = q.value(0).toInt();
    r.bank = q.value(1).toString();
    r.date = q.value(2).toDate();
    r.statementBalance = cents(q.value(3));
    r.reconciledBalance = cents(q.value(4));
    r.previous = q.value(5).toInt();
    r.importId = q.value(6).toInt();
    r.when = q.value(7).toDateTime();
    r.user = q.value(8).toString().trimmed();
    return r;
}

const char *const kReconciliationColumns =
    "ID, BANCA, DATA, SALDO, RICONCILIATO, PRECEDENTE, IMPORTAZIONE, MOMENTO, UTENTE";

// A refusal that means another program got there first.
bool isRace(const DbError &e)
{
    // Only the message text tells the cases apart, so renaming either constraint in the database
    // means changing it here too; otherwise a race would reach the user as a plain database error.
    const QString m = e.message();
    return m.contains(QLatin1String("TRICONCILIAZIONI_SEGUITO")) ||
           m.contains(QLatin1String("TRICONCILIATI_VALIDO")) ||
           m.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
           m.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           m.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive);
}

} // namespace

// The write is kept as a bare pointer, not owned: it must outlive the store's use of it.
ReconciliationStore::ReconciliationStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

namespace {

// Reading in the caller's transaction lets the queries see what that write has done but not yet
// committed; conclude needs this to sum the marks it has just inserted.
Transaction &readIn(TDM &dm, RecordWrite *write)
{
    return write ? write->transaction() : *dm.TSTPNota;
}

} // namespace

// The latest is the one with the highest ID, whatever the statement days are. Nothing is returned
// for a bank never reconciled.
std::optional<Reconciliation> ReconciliationStore::last(const QString &bank) const
{
    Query q(readIn(m_dm, m_write),
            QStringLiteral("SELECT FIRST 1 %1 FROM TRICONCILIAZIONI WHERE BANCA = ? ORDER BY ID "
                           "DESC")
                .arg(QLatin1String(kReconciliationColumns)));
    q.bind(0, bank);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

std::optional<Reconciliation> ReconciliationStore::load(int id) const
{
    Query q(readIn(m_dm, m_write), QStringLiteral("SELECT %1 FROM TRICONCILIAZIONI WHERE ID = ?")
                                       .arg(QLatin1String(kReconciliationColumns)));
    q.bind(0, id);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// Sums the entries as they are now over all the bank's standing marks, from every reconciliation
// and not just the last. The sum is in whole millionths, so no rounding creeps in; without marks
// SUM is NULL and the balance is 0.
Money ReconciliationStore::reconciledBalance(const QString &bank) const
{
    const QVariant sum = Query::scalar(
        readIn(m_dm, m_write),
        QStringLiteral("SELECT SUM(%1) FROM TPNOTA p WHERE p.BANCA = ? AND EXISTS (SELECT 1 FROM "
                       "TRICONCILIATI t WHERE %2)")
            .arg(bankMicrosSql(), QLatin1String(kLiveMark)),
        {bank});
    return Money::fromMicros(sum.isNull() ? 0 : sum.toLongLong());
}

QVector<JournalEntry> ReconciliationStore::unreconciled(const QString &bank,
                                                        const QDate &upTo) const
{
    // Entries whose bank amounts cancel out, such as 50.00 in and 50.00 out, are left out along
    // with those that move no bank money. An entry without a date is left out as well, since a
    // comparison with NULL never holds. An entry whose mark was broken comes back here.
    return readEntries(
        readIn(m_dm, m_write),
        QStringLiteral("SELECT %1 FROM TPNOTA p WHERE p.BANCA = ? AND p.DATA <= ? AND %2 <> 0 "
                       "AND NOT EXISTS (SELECT 1 FROM TRICONCILIATI t WHERE %3) ORDER BY p.DATA, "
                       "p.ID")
            .arg(entryColumns(), bankMicrosSql(), QLatin1String(kLiveMark)),
        {bank, upTo});
}

QVector<JournalEntry> ReconciliationStore::reconciled(const QString &bank, const QDate &from,
                                                      const QDate &to) const
{
    return readEntries(readIn(m_dm, m_write),
                       QStringLiteral("SELECT %1 FROM TPNOTA p WHERE p.BANCA = ? AND p.DATA "
                                      "BETWEEN ? AND ? AND EXISTS (SELECT 1 FROM TRICONCILIATI t "
                                      "WHERE %2) ORDER BY p.DATA, p.ID")
                           .arg(entryColumns(), QLatin1String(kLiveMark)),
                       {bank, from, to});
}

// Gives only the entries still standing under this reconciliation: broken marks are skipped, and
// the join drops marks whose entry is no longer in the journal.
QVector<JournalEntry> ReconciliationStore::entriesOf(int reconciliation) const
{
    return readEntries(readIn(m_dm, m_write),
                       QStringLiteral("SELECT %1 FROM TRICONCILIATI t JOIN TPNOTA p ON p.ID = "
                                      "t.ID WHERE t.RICONCILIAZIONE = ? AND t.ROTTO IS NULL "
                                      "ORDER BY p.DATA, p.ID")
                           .arg(entryColumns()),
                       {reconciliation});
}

std::optional<ReconciledMark> ReconciliationStore::mark(int entryId) const
{
    Query q(readIn(m_dm, m_write),
            QStringLiteral("SELECT FIRST 1 r.ID, r.BANCA, r.DATA FROM TRICONCILIATI t JOIN "
                           "TRICONCILIAZIONI r ON r.ID = t.RICONCILIAZIONE WHERE t.ID = ? AND "
                           "t.ROTTO IS NULL"));
    q.bind(0, entryId);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return ReconciledMark{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDate()};
}

QHash<int, QDate> ReconciliationStore::marks(const QDate &from, const QDate &to) const
{
    Query q(readIn(m_dm, m_write),
            QStringLiteral("SELECT t.ID, r.DATA FROM TPNOTA p JOIN TRICONCILIATI t ON %1 JOIN "
                           "TRICONCILIAZIONI r ON r.ID = t.RICONCILIAZIONE WHERE p.DATA BETWEEN ? "
                           "AND ?")
                .arg(QLatin1String(kLiveMark)));
    q.bindAll({from, to});
    q.execute();
    QHash<int, QDate> days;
    while (q.next())
        days.insert(q.value(0).toInt(), q.value(1).toDate());
    return days;
}

Reconciliation ReconciliationStore::conclude(const Reconciliation &r, const QVector<int> &entryIds)
{
    // Stays empty when the caller gave a write; whether it is filled decides below if this call
    // commits or leaves that to the caller.
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Transaction &tr = write.transaction();
    Reconciliation done = r;
    const auto raced = [&] {
        return ReconciliationConflict(
            QStringLiteral("La riconciliazione di %1 non è stata conclusa: un'altra postazione "
                           "ha riconciliato la stessa banca nel frattempo. Riaprire la "
                           "riconciliazione per vedere i movimenti come sono ora.")
                .arg(r.bank));
    };
    try {
        const std::optional<Reconciliation> before = last(r.bank);
        // No reconciliation counts as 0, like the default of previous. If the caller started from
        // number 7 and another program has since concluded number 8, 8 differs from 7 and nothing
        // is written.
        if ((before ? before->id : 0) != r.previous)
            throw raced();
        done.id = write.nextId(kTable);
        done.previous = r.previous;
        // The row goes in before its marks, which carry its ID, so RICONCILIATO starts at 0 and is
        // filled in once the marks can be summed.
        Query::run(tr,
                   QStringLiteral("INSERT INTO TRICONCILIAZIONI (ID, BANCA, DATA, SALDO, "
                                  "RICONCILIATO, PRECEDENTE, IMPORTAZIONE, MOMENTO, UTENTE) "
                                  "VALUES (?, ?, ?, ?, 0, ?, ?, CURRENT_TIMESTAMP, CURRENT_USER)"),
                   {done.id, r.bank, r.date, qlonglong(toCents(r.statementBalance)), r.previous,
                    r.importId > 0 ? QVariant(r.importId) : QVariant()});
        // Both statements are prepared once and run again for each entry. The entry is read afresh
        // here, so the mark records the bank, day and amount the journal holds now, not what the
        // caller last saw.
        Query entry(tr, QStringLiteral("SELECT p.BANCA, p.DATA, %1 FROM TPNOTA p WHERE p.ID = ?")
                            .arg(bankMicrosSql()));
        Query mark(tr, QStringLiteral("INSERT INTO TRICONCILIATI (RICONCILIAZIONE, ID, BANCA, "
                                      "DATA, IMPORTO) VALUES (?, ?, ?, ?, ?)"));
        QSet<int> seen;
        for (const int id : entryIds) {
            // An ID listed twice is marked once; a second mark would also count as a second
            // standing one for the entry.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            entry.bind(0, id);
            entry.execute();
            if (!entry.next())
                throw DbError(QStringLiteral("Il movimento %1 non c'è più: la riconciliazione "
                                             "non è stata conclusa.")
                                  .arg(id));
            const QDate day = entry.value(1).toDate();
            // An entry dated on the statement's own day is accepted; a later one, one without a
            // date or one of another bank stops the whole conclusion.
            if (entry.value(0).toString() != r.bank || !day.isValid() || day > r.date)
                throw DbError(QStringLiteral("Il movimento del %1 non è della banca %2 fino al "
                                             "%3: la riconciliazione non è stata conclusa.")
                                  .arg(Formats::date(day), r.bank, Formats::date(r.date)));
            const qint64 micros = entry.value(2).toLongLong();
            mark.bindAll({done.id, id, r.bank, day, qlonglong(toCents(Money::fromMicros(micros)))});
            mark.execute();
        }
        // Must follow the loop, as it counts the new marks with the earlier ones: 1000.00 already
        // standing plus new entries of 250.00 and -40.00 gives 1210.00.
        done.reconciledBalance = reconciledBalance(r.bank);
        Query::run(tr, QStringLiteral("UPDATE TRICONCILIAZIONI SET RICONCILIATO = ? WHERE ID = ?"),
                   {qlonglong(toCents(done.reconciledBalance)), done.id});
        write.note({kTable, RecordChange::Kind::Added, done.id});
        if (own)
            own->commit();
    } catch (const ReconciliationConflict &) {
        throw;
    } catch (const DbError &e) {
        if (isRace(e))
            throw raced();
        throw;
    }
    // MOMENTO and UTENTE are set by the database, so they are read back after the commit. Inside a
    // caller's write nothing is read back, and the result keeps the moment and user passed in.
    if (const std::optional<Reconciliation> stored = own ? load(done.id) : std::nullopt)
        done = *stored;
    return done;
}

void ReconciliationStore::undoLast(const QString &bank, int seen)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Transaction &tr = write.transaction();
    const std::optional<Reconciliation> latest = last(bank);
    // Only the bank's latest can go, which keeps the chain of PRECEDENTE whole: with 7 and then 8,
    // undoing 8 makes 7 the last again. The check also catches a bank left with none.
    if (!latest || latest->id != seen)
        throw ReconciliationConflict(
            QStringLiteral("L'ultima riconciliazione di %1 non è più quella mostrata: un'altra "
                           "postazione l'ha annullata o ne ha conclusa un'altra. Nulla è stato "
                           "annullato.")
                .arg(bank));
    try {
        // Broken marks go too, since ROTTO is not tested. The entries that were still marked
        // become open again.
        Query::run(tr, QStringLiteral("DELETE FROM TRICONCILIATI WHERE RICONCILIAZIONE = ?"),
                   {seen});
        Query::run(tr, QStringLiteral("DELETE FROM TRICONCILIAZIONI WHERE ID = ?"), {seen});
    } catch (const DbError &e) {
        if (isRace(e))
            throw ReconciliationConflict(
                QStringLiteral("Un'altra postazione sta lavorando sulla riconciliazione di %1: "
                               "nulla è stato annullato.")
                    .arg(bank));
        throw;
    }
    write.note({kTable, RecordChange::Kind::Removed, seen});
    if (own)
        own->commit();
}

// The variable holds one ID, so a second call replaces the first: call this, write the entry, then
// call breakAllowed before allowing another.
void ReconciliationStore::allowBreaking(int entryId)
{
    EntryHistory::setContext(readIn(m_dm, m_write), ReconciliationTables::kBreakingVariable,
                             QString::number(entryId));
}

void ReconciliationStore::breakAllowed(int entryId, bool deleted)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    Transaction &tr = write.transaction();
    const QVariant allowed = Query::scalar(
        tr, QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', '%1') FROM RDB$DATABASE")
                .arg(QLatin1String(ReconciliationTables::kBreakingVariable)));
    // An unset variable reads as an empty text and matches no ID, so without a permission for this
    // very entry the call does nothing.
    if (allowed.toString() != QString::number(entryId))
        return;
    // Cleared at once, so that one permission serves one break and not a later change in the same
    // transaction.
    EntryHistory::setContext(tr, ReconciliationTables::kBreakingVariable, {});
    Query q(tr, QStringLiteral("SELECT FIRST 1 RICONCILIAZIONE FROM TRICONCILIATI WHERE ID = ? "
                               "AND ROTTO IS NULL"));
    q.bind(0, entryId);
    q.execute();
    if (!q.next())
        return;
    const int reconciliation = q.value(0).toInt();
    // The mark is kept with its moment and reason rather than deleted. RICONCILIATO is not
    // rewritten here: if it says 500.00 and an entry of 80.00 is deleted, it still says 500.00
    // while reconciledBalance gives 420.00.
    Query::run(tr,
               QStringLiteral("UPDATE TRICONCILIATI SET ROTTO = CURRENT_TIMESTAMP, MOTIVO = ? "
                              "WHERE ID = ? AND ROTTO IS NULL"),
               {deleted ? QStringLiteral("ELIMINATO") : QStringLiteral("MODIFICATO"), entryId});
    write.note({kTable, RecordChange::Kind::Changed, reconciliation});
    if (own)
        own->commit();
}

QString ReconciliationStore::describe(const ReconciledMark &mark)
{
    return QStringLiteral("la riconciliazione di %1 con l'estratto conto del %2")
        .arg(mark.bank, Formats::date(mark.date));
}

// Compares what a mark copies from its entry: day, bank and amount. Money in and out are compared
// separately, so going from 100.00 in to 150.00 in and 50.00 out breaks the mark although the net
// is the same; a new description or category does not.
bool ReconciliationStore::breaksMark(const JournalEntry &stored, const JournalEntry &changed)
{
    return stored.date != changed.date || stored.bank != changed.bank ||
           stored.bankIn != changed.bankIn || stored.bankOut != changed.bankOut;
}
