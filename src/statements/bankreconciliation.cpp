/*
 * Pairs a bank's unreconciled journal entries with the movements of its last imported statement,
 * to explain a difference between the two. propose() suggests a day and balance; load() then reads
 * the bank's rows and runs match(), which sets the ticks and the list of missing movements. Ticks
 * live only in m_rows until conclude() hands the ticked ids to ReconciliationStore, while
 * addMovement() writes its entry to the journal at once. The other instance methods work on what
 * load() left, so it has to come first.
 */
#include "statements/bankreconciliation.h"

#include "journalcore/journalstore.h"
#include "journalcore/reconciliationstore.h"
#include "store/query.h"
#include "store/tdm.h"

#include <QSet>

#include <cstdlib>

namespace {

// How far apart a bank's booking and the entry's date may be and still be one
// movement: a payment typed on the day it was ordered, booked a few days later.
constexpr int kMatchDays = 4;

Money cents(qint64 c)
{
    return Money::fromCents(c);
}

} // namespace

// The proposal stays empty (null date, no balance, importId 0) when the bank has no import or is
// already reconciled up to the closing day. For a bank reconciled to 31 March, a statement closing
// on 31 March proposes nothing, one closing on 1 April does.
BankReconciliation::Proposal BankReconciliation::propose(TDM &dm, const QString &bank)
{
    Proposal p;
    const std::optional<ImportedStatement> s = ImportedStatements::last(*dm.TSTPNota, bank);
    if (!s)
        return p;
    // A statement the bank was reconciled with already proposes nothing more.
    const std::optional<Reconciliation> last = ReconciliationStore(dm).last(bank);
    if (last && s->closing && last->date >= s->closing->date)
        return p;
    p.importId = s->importId;
    if (s->closing) {
        p.date = s->closing->date;
        p.balance = cents(s->closing->cents);
    } else if (!s->movements.isEmpty()) {
        // A null QDate sorts before a valid one, so p.date starts null and ends as the latest
        // movement's day; the balance stays unset.
        for (const ImportedMovement &m : s->movements)
            p.date = std::max(p.date, m.date);
    }
    return p;
}

// Replaces the whole state: ticks set by hand before are lost, since match() sets them anew.
void BankReconciliation::load(const QString &bank, const QDate &date, Money statementBalance)
{
    m_bank = bank;
    m_date = date;
    m_statementBalance = statementBalance;
    const ReconciliationStore store(m_dm);
    m_previous = store.last(bank);
    m_opening = store.reconciledBalance(bank);
    m_rows.clear();
    for (const JournalEntry &e : store.unreconciled(bank, date)) {
        Row r;
        r.entry = e;
        m_rows << r;
    }
    m_statement = ImportedStatements::last(*m_dm.TSTPNota, bank);
    // A statement of a later day than the one reconciled explains nothing here.
    if (m_statement && m_statement->closing && m_statement->closing->date > date)
        m_statement.reset();
    match();
}

// Pairs one to one: a row holds at most one movement. Entries reconciled earlier have no row here;
// they only keep a movement off m_missing.
void BankReconciliation::match()
{
    m_missing.clear();
    for (Row &r : m_rows) {
        r.movement = -1;
        r.ticked = false;
    }
    if (!m_statement)
        return;
    QHash<int, int> rowOfId;
    for (int i = 0; i < m_rows.size(); ++i)
        rowOfId.insert(m_rows[i].entry.id, i);
    QDate first = m_date;
    // Widens the search back to the earliest movement: if that is 10 March, reconciled entries are
    // read from 6 March on.
    for (const ImportedMovement &m : m_statement->movements)
        if (m.date.isValid())
            first = std::min(first, m.date);
    // Entries reconciled before that a movement may be (imported once more, say).
    QVector<JournalEntry> done =
        ReconciliationStore(m_dm).reconciled(m_bank, first.addDays(-kMatchDays), m_date);
    // An entry reconciled earlier explains one movement only, so two equal payments are not both
    // covered by it.
    QSet<int> doneTaken;
    const auto &movements = m_statement->movements;
    QVector<bool> matched(movements.size(), false);
    // The entries written from the movements first, then the same amount nearest in date.
    for (int k = 0; k < movements.size(); ++k) {
        // This pass goes by id alone, whatever the amount. A second movement naming the same entry
        // is left to the next pass.
        const auto it = rowOfId.constFind(movements[k].entryId);
        if (movements[k].entryId > 0 && it != rowOfId.constEnd() && m_rows[*it].movement < 0) {
            m_rows[*it].movement = k;
            matched[k] = true;
        }
    }
    for (int k = 0; k < movements.size(); ++k) {
        if (matched[k])
            continue;
        const ImportedMovement &m = movements[k];
        int best = -1;
        // Starting one above the limit accepts a gap of 4 days and refuses 5. With gaps of 3, 1
        // and 1 the second row wins, as a tie keeps the earlier one.
        qint64 bestGap = kMatchDays + 1;
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row &r = m_rows[i];
            if (r.movement >= 0 || bankAmount(r.entry) != cents(m.cents))
                continue;
            const qint64 gap = std::llabs(r.entry.date.daysTo(m.date));
            if (gap < bestGap) {
                best = i;
                bestGap = gap;
            }
        }
        if (best >= 0) {
            m_rows[best].movement = k;
            matched[k] = true;
            continue;
        }
        // Reached only when no open row fits. The movement's own entry id waives the date limit,
        // not the amount.
        for (const JournalEntry &e : done) {
            if (doneTaken.contains(e.id) || bankAmount(e) != cents(m.cents) ||
                (m.entryId != e.id && std::llabs(e.date.daysTo(m.date)) > kMatchDays))
                continue;
            doneTaken.insert(e.id);
            matched[k] = true;
            break;
        }
        if (!matched[k])
            m_missing << k;
    }
    for (Row &r : m_rows)
        r.ticked = r.movement >= 0;
}

void BankReconciliation::setTicked(int i, bool ticked)
{
    if (i >= 0 && i < m_rows.size())
        m_rows[i].ticked = ticked;
}

Money BankReconciliation::tickedSum() const
{
    Money sum;
    for (const Row &r : m_rows)
        if (r.ticked)
            sum += bankAmount(r.entry);
    return sum;
}

// With 1000.00 reconciled before, 250.50 ticked and a statement balance of 1300.00, this gives
// 49.50.
Money BankReconciliation::difference() const
{
    return m_statementBalance - reconciledBalance().roundedToCents();
}

// Goes by the match, not by the tick: a row ticked by hand without a movement is still listed.
QVector<int> BankReconciliation::entriesNotInStatement() const
{
    QVector<int> rows;
    if (!m_statement)
        return rows;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].movement < 0)
            rows << i;
    return rows;
}

// Needs a loaded statement and an index into its movements, as movementsNotInJournal() gives them.
JournalEntry BankReconciliation::addMovement(int movement)
{
    const ImportedMovement &m = m_statement->movements.at(movement);
    JournalEntry e;
    e.date = m.date;
    e.operation = m.text;
    e.counterpart = QStringLiteral("Generica");
    e.bank = m_bank;
    e.category =
        Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT FIRST 1 TDESCRIZIONI FROM TDEF"))
            .toString();
    // The entry keeps unsigned amounts in two fields, so the sign picks the field: -1250 cents
    // becomes 12.50 in bankOut.
    const Money amount = cents(m.cents < 0 ? -m.cents : m.cents);
    (m.cents > 0 ? e.bankIn : e.bankOut) = amount;
    JournalEntry saved = JournalStore(m_dm).save(e);
    Row r;
    r.entry = saved;
    r.movement = movement;
    r.ticked = saved.date <= m_date;
    // In date order, as the list shows the bank's entries.
    auto at = std::upper_bound(
        m_rows.begin(), m_rows.end(), saved, [](const JournalEntry &a, const Row &b) {
            // The id settles equal dates; the search relies on the rows already being in this
            // order.
            return std::pair(a.date, a.id) < std::pair(b.entry.date, b.entry.id);
        });
    m_rows.insert(at, r);
    m_missing.removeAll(movement);
    return saved;
}

// A zero in previous or importId stands for none. The rows are not reread here, so they stay as
// they were until the next load().
Reconciliation BankReconciliation::conclude()
{
    Reconciliation r;
    r.bank = m_bank;
    r.date = m_date;
    r.statementBalance = m_statementBalance;
    r.previous = m_previous ? m_previous->id : 0;
    r.importId = m_statement ? m_statement->importId : 0;
    QVector<int> ids;
    for (const Row &row : m_rows)
        if (row.ticked)
            ids << row.entry.id;
    return ReconciliationStore(m_dm).conclude(r, ids);
}
