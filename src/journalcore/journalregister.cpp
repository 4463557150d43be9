#include "journalcore/journalregister.h"

#include "journalcore/journalmoney.h"
#include "journalcore/journalstore.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/disposal.h"
#include "store/journalcolumns.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/rowconflict.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <malloc.h>

#include <algorithm>

using JournalMoney::amount;
using JournalMoney::micros;

namespace {

// The journal's columns, in JournalColumns order, as every statement here reads them.
QString columnList()
{
    return JournalColumns::names().join(QStringLiteral(", "));
}

// The row set's entry from a row of TPNOTA in JournalColumns order, balances aside;
// `value(i)` gives column i.
template <typename Value> VTTotali::Row entryFrom(const Value &value)
{
    using namespace JournalColumns;
    VTTotali::Row r;
    r.Id = value(Id).toInt();
    r.Data = value(Data).toDate();
    r.Operazione = value(Descrizione).toString();
    r.Controparte = value(Controparte).toString();
    r.Banca = value(Banca).toString();
    r.Gruppo = value(Gruppo).toString();
    r.AvereC = value(CassaAvere).toDouble();
    r.DareC = value(CassaDare).toDouble();
    r.AvereB = value(BancaAvere).toDouble();
    r.DareB = value(BancaDare).toDouble();
    r.FuoriCassa = value(FuoriCassa).toDouble();
    return r;
}

VTTotali::Row entryOf(const Query &q)
{
    return entryFrom([&q](int c) { return q.value(c); });
}

VTTotali::Row entryOfColumns(const QVariantList &columns)
{
    return entryFrom([&columns](int c) { return columns.value(c); });
}

} // namespace

// Holds are counted, so they may nest: with two open, closing one leaves the count at 1 and the
// register still held. A hold keeps a reference and must not outlive its register.
JournalRegister::Hold::Hold(JournalRegister &r) : m_register(r)
{
    ++m_register.m_holds;
}

JournalRegister::Hold::~Hold()
{
    --m_register.m_holds;
}

// TPNota is dereferenced here, so it must exist before the register does. The balances object is a
// QObject child and is deleted with it.
JournalRegister::JournalRegister(TDM &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_view(*dm.TPNota), m_journal(new JournalBalances(dm, this))
{
}

JournalRegister::~JournalRegister() = default;

bool JournalRegister::isHeld() const
{
    return m_holds > 0 || m_view.isEditing();
}

VTTotali JournalRegister::readRows(const RegisterFilter &filter, RegisterBalances &balances)
{
    // The rows straight from the archive into the row set, in the journal view's
    // transaction, where the openings' sums are read too: the view holds no second
    // copy of a whole journal.
    balances.opening = m_journal->openings(filter);
    const BalanceSet &o = balances.opening.values;
    JournalMoney::Figures running{micros(o.cash), micros(o.bank), micros(o.offCash)};
    const RegisterFilter::Condition where = filter.rowCondition();
    Query q(*m_dm.TSTPNota, QStringLiteral("SELECT %1 FROM TPNOTA WHERE %2 ORDER BY DATA,ID")
                                .arg(columnList(), where.sql));
    q.bindAll(where.params);
    q.execute();
    VTTotali rows;
    // As many rows as the last time is the best guess before the first row comes.
    rows.reserve(m_rows.size());
    while (q.next()) {
        VTTotali::Row r = entryOf(q);
        running.cash += micros(r.AvereC) - micros(r.DareC);
        running.bank += micros(r.AvereB) - micros(r.DareB);
        running.offCash += micros(r.FuoriCassa);
        r.SaldoCassa = amount(running.cash);
        r.SaldoBanca = amount(running.bank);
        rows.append(r);
    }
    rows.squeeze();
    m_journal->rowsReadFor(filter);
    balances.rowCount = rows.size();
    balances.closing = BalanceSet::of(running);
    return rows;
}

QHash<qint64, VTTotali::Row>
JournalRegister::readEntries(const QList<qint64> &ids, const RegisterFilter::Condition *where) const
{
    QHash<qint64, VTTotali::Row> found;
    if (ids.isEmpty())
        return found;
    QVariantList params = where ? where->params : QVariantList();
    for (qint64 id : ids)
        params << id;
    const QStringList marks(ids.size(), QStringLiteral("?"));
    Query q(*m_dm.TSTPNota,
            QStringLiteral("SELECT %1 FROM TPNOTA WHERE %2 ID IN (%3)")
                .arg(columnList(), where ? QStringLiteral("(%1) AND").arg(where->sql) : QString(),
                     marks.join(QLatin1Char(','))));
    q.bindAll(params);
    q.execute();
    while (q.next()) {
        const VTTotali::Row r = entryOf(q);
        found.insert(r.Id, r);
    }
    return found;
}

bool JournalRegister::followOwnWrites()
{
    if (!hasShown() || m_released)
        return false;
    QHash<qint64, bool> written;
    QHash<qint64, QVariantList> values;
    if (!m_journal->takeOwnWrites(m_filter, written, &values))
        return false;
    QHash<qint64, VTTotali::Row> entries;
    try {
        // The entries written that now meet the filter, as the archive holds them: as
        // read right after their writes, else read now.
        QList<qint64> wanted, unread;
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            if (it.value()) {
                wanted << it.key();
                const auto found = values.constFind(it.key());
                if (found != values.constEnd())
                    entries.insert(it.key(), entryOfColumns(found.value()));
                else
                    unread << it.key();
            }
        entries.insert(readEntries(unread));
        if (entries.size() != wanted.size())
            return false; // one went meanwhile: read the rows
    } catch (const DbError &) {
        return false;
    }
    place(written.keys(), entries);
    return true;
}

bool JournalRegister::placeEntries(const QList<qint64> &ids)
{
    if (isHeld() || !hasShown() || m_released)
        return false;
    // Those of the entries that meet the filter, as the archive holds them now.
    const RegisterFilter::Condition where = m_filter.rowCondition();
    const QHash<qint64, VTTotali::Row> entries = readEntries(ids, &where);
    place(ids, entries);
    return true;
}

void JournalRegister::place(const QList<qint64> &ids, const QHash<qint64, VTTotali::Row> &entries)
{
    const OpeningBalances opening = m_journal->openings(m_filter);
    const bool openingMoved = micros(opening.values.cash) != micros(openings().cash) ||
                              micros(opening.values.bank) != micros(openings().bank) ||
                              micros(opening.values.offCash) != micros(openings().offCash) ||
                              opening.failed != m_balances.opening.failed;
    if (ids.isEmpty() && !openingMoved)
        return; // nothing the rows shown could show
    // Row by row, so a grid keeps its place and does not lay out a million rows again.
    int from = openingMoved ? 0 : m_rows.size();
    for (const qint64 id : ids) {
        const int old = m_rows.indexOf(int(id));
        const auto found = entries.constFind(id);
        if (found != entries.constEnd() && m_rows.replaceAt(old, found.value())) {
            from = std::min(from, old); // changed where it stands
            continue;
        }
        if (old >= 0) {
            emit aboutToRemoveRow(old);
            m_rows.removeEntry(int(id));
            emit rowRemoved();
            from = std::min(from, old);
        }
        if (found != entries.constEnd()) {
            const int at = m_rows.placeOf(found.value());
            emit aboutToInsertRow(at);
            m_rows.insertEntry(found.value());
            emit rowInserted();
            from = std::min(from, at);
        }
    }
    const JournalMoney::Figures start{micros(opening.values.cash), micros(opening.values.bank),
                                      micros(opening.values.offCash)};
    m_rows.runBalances(from, start.cash, start.bank);
    m_balances.opening = opening;
    m_balances.rowCount = m_rows.size();
    JournalMoney::Figures closing = start;
    if (!m_rows.isEmpty()) {
        const int last = m_rows.size() - 1;
        closing.cash = micros(m_rows.amount(last, VTTotali::SaldoCassa));
        closing.bank = micros(m_rows.amount(last, VTTotali::SaldoBanca));
        closing.offCash += micros(m_rows.totals().FuoriCassa);
    }
    m_balances.closing = BalanceSet::of(closing);
    if (from < m_rows.size())
        emit rowsChanged(from, m_rows.size() - 1); // the balances from there on
}

bool JournalRegister::refresh(const RegisterFilter &filter)
{
    if (isHeld())
        return false;
    if (filter == m_filter && followOwnWrites())
        return true;
    // All or nothing: the new rows are built aside and taken only when the whole
    // refresh has succeeded.
    RegisterBalances balances;
    VTTotali rows = readRows(filter, balances);
    const bool shrinks = rows.size() < m_rows.size() / 2;
    emit aboutToReset();
    std::swap(m_rows, rows);
    m_balances = balances;
    m_filter = filter;
    m_released = false;
    emit reset();
    rows = VTTotali(); // the rows shown before, let go now
    if (shrinks)
        malloc_trim(0); // a whole journal left for a month: its memory back to the system
    return true;
}

bool JournalRegister::release()
{
    if (isHeld())
        return false;
    emit aboutToReset();
    m_rows = VTTotali();
    m_released = true;
    emit reset();
    if (m_dm.TPNota)
        m_view.close();
    waitForDisposals();
    malloc_trim(0);
    return true;
}

double JournalRegister::offCashSum() const
{
    // Added in millionths: 0.1 and 0.2 become 100000 + 200000 = 300000, giving 0.3, where adding
    // the doubles gives 0.30000000000000004.
    return amount(micros(totals().FuoriCassa) + micros(openings().offCash));
}

RegisterSnapshot JournalRegister::snapshot() const
{
    return {m_rows, m_rows.totals(), m_balances, m_filter};
}

int JournalRegister::rowOf(qint64 id) const
{
    return m_rows.indexOf(int(id));
}

void JournalRegister::conflict(int row, RowConflictError::Kind kind)
{
    // The entry as the register showed it, in the journal's columns, for the words.
    const VTTotali::Row r = m_rows.row(row);
    QVector<QVariant> shown(JournalColumns::Count);
    shown[JournalColumns::Descrizione] = r.Operazione;
    shown[JournalColumns::Controparte] = r.Controparte;
    shown[JournalColumns::Banca] = r.Banca;
    shown[JournalColumns::CassaAvere] = r.AvereC;
    shown[JournalColumns::CassaDare] = r.DareC;
    shown[JournalColumns::BancaAvere] = r.AvereB;
    shown[JournalColumns::BancaDare] = r.DareB;
    shown[JournalColumns::Data] = r.Data;
    shown[JournalColumns::Id] = r.Id;
    shown[JournalColumns::FuoriCassa] = r.FuoriCassa;
    shown[JournalColumns::Gruppo] = r.Gruppo;
    const QString words =
        RowConflict::text(QStringLiteral("TPNOTA"), kind, JournalColumns::names(), shown);
    // Another program wrote the journal: its figures and rows as they are now.
    m_journal->dropCache();
    refresh();
    throw RowConflictError(words, kind);
}

void JournalRegister::placeEntry(qint64 id)
{
    // The journal's writer announces its writes in the view's transaction, and
    // JournalBalances notes them against the filter shown: the next refresh() reads
    // this entry by its ID with the others written. Nothing to read before then.
    Q_UNUSED(id);
}

bool JournalRegister::removeEntry(qint64 id)
{
    const int row = rowOf(id);
    if (m_holds > 0 || row < 0)
        return false;
    // The entry as the archive holds it must be the one the user was asked about: a
    // change another user made meanwhile is refused rather than deleted over.
    const std::optional<JournalEntry> stored = JournalStore(m_dm).load(int(id));
    if (!stored)
        conflict(row, RowConflictError::Kind::Gone);
    const VTTotali::Row shown = m_rows.row(row);
    const auto same = [](double a, const Money &b) { return micros(a) == b.micros(); };
    if (stored->date != shown.Data || stored->operation != shown.Operazione ||
        stored->counterpart != shown.Controparte || stored->bank != shown.Banca ||
        stored->category != shown.Gruppo || !same(shown.AvereC, stored->cashIn) ||
        !same(shown.DareC, stored->cashOut) || !same(shown.AvereB, stored->bankIn) ||
        !same(shown.DareB, stored->bankOut) || !same(shown.FuoriCassa, stored->offCash))
        conflict(row, RowConflictError::Kind::Changed);
    try {
        RecordWrite write(m_dm, *m_dm.TSTPNota);
        JournalStore(m_dm, &write).remove(int(id), *stored);
        for (const EntryStep &step : std::as_const(m_deleteSteps))
            step(write, *stored);
        write.commit();
    } catch (const RowConflictError &) {
        refresh(); // deleted or changed by another user: the journal as it is now
        throw;
    }
    refresh();
    return true;
}
