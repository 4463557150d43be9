/*
 * Stores the balances and readable movements of a statement under its import's id, deletes them
 * again, and reads back the newest stored one for a bank. The three functions share no state but
 * the two tables: write() puts one heading row in TESTRATTI and numbered rows in
 * TESTRATTIMOVIMENTI, which last() joins to the import and returns in the same order. All of them
 * work inside the caller's transaction and leave committing to it.
 */
#include "statements/importedstatement.h"

#include "statements/importpreview.h"
#include "store/query.h"
#include "store/transaction.h"

namespace ImportedStatements {

namespace {

// An absent balance becomes NULL in both its columns, so a stated balance of 0 cents stays
// distinct from none.
QVariant dateOrNull(const std::optional<StatementBalance> &b)
{
    return b ? QVariant(b->date) : QVariant();
}

QVariant centsOrNull(const std::optional<StatementBalance> &b)
{
    return b ? QVariant(qlonglong(b->cents)) : QVariant();
}

// A balance needs both halves: if either column is NULL, it is read back as absent.
std::optional<StatementBalance> balanceOf(const QVariant &date, const QVariant &cents)
{
    if (date.isNull() || cents.isNull())
        return std::nullopt;
    return StatementBalance{date.toDate(), cents.toLongLong()};
}

// Empty text is stored as NULL, which toString() in last() turns back into an empty string; longer
// text is cut to 255 characters.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text.left(255));
}

} // namespace

void write(Transaction &tr, int importId, const ImportPreview &preview)
{
    Query::run(tr,
               QStringLiteral("INSERT INTO TESTRATTI (IMPORTAZIONE, DATAINIZIALE, SALDOINIZIALE, "
                              "DATAFINALE, SALDOFINALE) VALUES (?, ?, ?, ?, ?)"),
               {importId, dateOrNull(preview.opening()), centsOrNull(preview.opening()),
                dateOrNull(preview.closing()), centsOrNull(preview.closing())});
    Query q(tr, QStringLiteral("INSERT INTO TESTRATTIMOVIMENTI (IMPORTAZIONE, RIGA, DATA, "
                               "IMPORTO, TESTO, RIFERIMENTO, CHIAVE) VALUES (?, ?, ?, ?, ?, ?, "
                               "?)"));
    int line = 0;
    for (const ImportRow &row : preview.rows()) {
        // Ticks are not looked at: rows left out of the journal are kept too.
        if (!row.movement.readable())
            continue;
        // The number advances only here, so with rows readable, unreadable, readable the stored
        // ones get 0 and 1, not 0 and 2.
        q.bindAll({importId, line++, row.movement.booking, qlonglong(row.movement.cents),
                   textOrNull(row.operation), textOrNull(row.movement.reference),
                   textOrNull(row.key)});
        q.execute();
    }
}

void forget(Transaction &tr, int importId)
{
    Query::run(tr, QStringLiteral("DELETE FROM TESTRATTIMOVIMENTI WHERE IMPORTAZIONE = ?"),
               {importId});
    Query::run(tr, QStringLiteral("DELETE FROM TESTRATTI WHERE IMPORTAZIONE = ?"), {importId});
}

std::optional<ImportedStatement> last(Transaction &tr, const QString &bank)
{
    // The inner join passes over imports without a TESTRATTI row; the highest ID wins, not the
    // latest date.
    Query q(tr, QStringLiteral("SELECT FIRST 1 i.ID, i.NOMEFILE, i.DATA, e.DATAINIZIALE, "
                               "e.SALDOINIZIALE, e.DATAFINALE, e.SALDOFINALE FROM TIMPORTAZIONI i "
                               "JOIN TESTRATTI e ON e.IMPORTAZIONE = i.ID WHERE i.BANCA = ? "
                               "ORDER BY i.ID DESC"));
    q.bind(0, bank);
    q.execute();
    if (!q.next())
        return std::nullopt;
    ImportedStatement s;
    s.importId = q.value(0).toInt();
    s.bank = bank;
    s.fileName = q.value(1).toString();
    s.when = q.value(2).toDateTime();
    s.opening = balanceOf(q.value(3), q.value(4));
    s.closing = balanceOf(q.value(5), q.value(6));
    // The entry written from a movement, by this import or an earlier one.
    Query m(tr, QStringLiteral("SELECT m.RIGA, m.DATA, m.IMPORTO, m.TESTO, m.RIFERIMENTO, "
                               "m.CHIAVE, (SELECT FIRST 1 t.ID FROM TIMPORTATI t WHERE t.CHIAVE = "
                               "m.CHIAVE) FROM TESTRATTIMOVIMENTI m WHERE m.IMPORTAZIONE = ? "
                               "ORDER BY m.RIGA"));
    m.bind(0, s.importId);
    m.execute();
    while (m.next()) {
        ImportedMovement mv;
        mv.line = m.value(0).toInt();
        mv.date = m.value(1).toDate();
        mv.cents = m.value(2).toLongLong();
        mv.text = m.value(3).toString();
        mv.reference = m.value(4).toString();
        mv.key = m.value(5).toString();
        // Without a matching key the subquery gives NULL, which toInt() makes 0.
        mv.entryId = m.value(6).toInt();
        s.movements << mv;
    }
    return s;
}

} // namespace ImportedStatements
