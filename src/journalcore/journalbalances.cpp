#include "journalcore/journalbalances.h"

#include "store/archiveconnection.h"
#include "store/archiveevents.h"
#include "store/dberror.h"
#include "store/journalcolumns.h"
#include "store/query.h"
#include "store/recordchanges.h"
#include "store/sharedarchive.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

using JournalMoney::amount;
using JournalMoney::Figures;
using JournalMoney::micros;

namespace {

// Enough for switching between a few texts and scopes without a new pass; each
// entry is a few hundred kilobytes for twenty years of journal.
constexpr size_t kCachedFilters = 6;

const QString kSaldoC = QStringLiteral("ClcSaldoC");
const QString kSaldoB = QStringLiteral("ClcSaldoB");
const QString kFuoriCassa = QStringLiteral("ClcFuoriCassa");

// A SUM that comes back empty counts as 0.
double number(const Query &q, const char *column)
{
    return q.value(QLatin1String(column)).toDouble();
}

} // namespace

BalanceSet BalanceSet::of(const Figures &f)
{
    const JournalMoney::Micros total = f.cash + f.bank + f.offCash;
    return {amount(f.cash), amount(f.bank), amount(f.offCash), amount(total)};
}

JournalBalances::JournalBalances(TDM &dm, QObject *parent)
    : QObject(parent), m_connection(dm.Database), m_view(dm.TPNota), m_viewTransaction(dm.TSTPNota)
{
    const char *const amounts[] = {"CASSAAVERE", "CASSADARE", "BANCAAVERE", "BANCADARE",
                                   "FUORICASSA"};
    for (int i = 0; i < 5; ++i)
        m_amountFields[i] = m_view->fieldIndex(QLatin1String(amounts[i]));
    m_calcFields[0] = m_view->fieldIndex(kSaldoC);
    m_calcFields[1] = m_view->fieldIndex(kSaldoB);
    m_calcFields[2] = m_view->fieldIndex(kFuoriCassa);
    m_idField = m_view->fieldIndex(QStringLiteral("ID"));
    m_view->setCalcHandler([this](TableView &view, int row) { onRow(view, row); });
    m_accountedWrites = m_viewTransaction->writeCount();
    connect(m_view, &TableView::aboutToWrite, this, &JournalBalances::beforeWrite);
    connect(m_view, &TableView::written, this, &JournalBalances::afterWrite);
    // The journal's writer, in the view's transaction, as the view's own writes.
    connect(dm.Changes, &RecordChanges::aboutToWrite, this,
            [this](Transaction *tr, const QString &table, const QVector<QVariant> &stored,
                   const QVector<QVariant> &next) {
                if (tr == m_viewTransaction && table == QLatin1String("TPNOTA"))
                    beforeWrite(stored, next);
            });
    connect(dm.Changes, &RecordChanges::written, this,
            [this](Transaction *tr, const QString &table) {
                if (tr == m_viewTransaction && table == QLatin1String("TPNOTA"))
                    afterWrite();
            });
    connect(m_viewTransaction, &Transaction::committed, this, &JournalBalances::onCommitted);
    // A rollback takes back posted rows the sums may already have counted.
    connect(m_viewTransaction, &Transaction::rolledBack, this, &JournalBalances::dropCache);
    // On a server archive, what others commit: their entries move the sums too.
    connect(dm.Events, &ArchiveEvents::posted, this, [this](const QStringList &names) {
        if (!names.contains(SharedArchive::eventName(QStringLiteral("TPNOTA"))))
            return;
        dropCache();
    });
}

JournalBalances::~JournalBalances()
{
    if (m_view)
        m_view->setCalcHandler({});
}

void JournalBalances::dropCache()
{
    m_cache.clear();
    m_tracking = false;
    m_shownValid = false;
    m_writtenRows.clear();
    m_writtenValues.clear();
    m_takenRows.clear();
    if (m_viewTransaction)
        m_accountedWrites = m_viewTransaction->writeCount();
}

void JournalBalances::dropIfUnaccounted()
{
    if (m_viewTransaction && m_viewTransaction->writeCount() != m_accountedWrites)
        dropCache();
}

void JournalBalances::beforeWrite(const QVector<QVariant> &stored, const QVector<QVariant> &next)
{
    dropIfUnaccounted();
    m_writeIds.clear();
    m_beforeWrite.clear();
    m_tracking = false;
    if (m_cache.empty() || m_idField < 0)
        return;
    for (const QVector<QVariant> *row : {&stored, &next}) {
        if (row->isEmpty())
            continue;
        const QVariant id = row->value(m_idField);
        if (id.isNull())
            return; // an entry without an ID cannot be found again: afterWrite drops
        if (!m_writeIds.contains(id))
            m_writeIds << id;
    }
    try {
        m_beforeWrite =
            JournalDaySums::entriesWithIds(*m_viewTransaction, cachedMembers(), m_writeIds);
    } catch (const DbError &) {
        return;
    }
    m_tracking = true;
}

std::vector<RegisterFilter> JournalBalances::cachedMembers() const
{
    std::vector<RegisterFilter> members;
    for (const CacheEntry &e : m_cache)
        members.push_back(e.members);
    return members;
}

void JournalBalances::afterWrite()
{
    if (!m_tracking || m_beforeWrite.size() != m_cache.size()) {
        dropCache();
        return;
    }
    m_tracking = false;
    try {
        // The lookup first: a failure leaves every sum as it was, then dropped.
        const std::vector<JournalDaySums::DayFigures> after =
            JournalDaySums::entriesWithIds(*m_viewTransaction, cachedMembers(), m_writeIds);
        for (size_t i = 0; i < m_cache.size(); ++i)
            m_cache[i].sums.apply(m_beforeWrite[i], after[i]);
    } catch (const DbError &) {
        dropCache();
        return;
    }
    m_accountedWrites = m_viewTransaction->writeCount();
    noteWrittenRows();
}

void JournalBalances::noteWrittenRows()
{
    if (!m_shownValid)
        return;
    try {
        const RegisterFilter::Condition where = m_shown.rowCondition();
        const QStringList marks(m_writeIds.size(), QStringLiteral("?"));
        // The entry's columns too: a register placing it needs no read of its own.
        Query q(*m_viewTransaction,
                QStringLiteral("SELECT ID, CASE WHEN (%1) THEN 1 ELSE 0 END, %3 FROM TPNOTA "
                               "WHERE ID IN (%2)")
                    .arg(where.sql, marks.join(QLatin1Char(',')),
                         JournalColumns::names().join(QStringLiteral(", "))));
        q.bindAll(where.params + m_writeIds);
        q.execute();
        for (const QVariant &id : std::as_const(m_writeIds)) {
            m_writtenRows[id.toLongLong()] = false; // deleted, unless found below
            m_writtenValues.remove(id.toLongLong());
        }
        QSet<qint64> seen;
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            if (seen.contains(id)) { // two entries share the ID: read the rows again
                m_shownValid = false;
                return;
            }
            seen.insert(id);
            m_writtenRows[id] = q.value(1).toInt() == 1;
            if (m_writtenRows[id]) {
                QVariantList columns;
                for (int c = 0; c < JournalColumns::Count; ++c)
                    columns << q.value(2 + c);
                m_writtenValues.insert(id, columns);
            }
        }
    } catch (const DbError &) {
        m_shownValid = false;
    }
}

bool JournalBalances::takeOwnWrites(const RegisterFilter &filter, QHash<qint64, bool> &written,
                                    QHash<qint64, QVariantList> *values)
{
    dropIfUnaccounted();
    if (!canReorderInPlace(filter))
        return false;
    written = m_writtenRows;
    if (values)
        *values = m_writtenValues;
    m_writtenValues.clear();
    for (auto it = m_writtenRows.cbegin(); it != m_writtenRows.cend(); ++it)
        m_takenRows.insert(it.key(), it.value());
    m_writtenRows.clear();
    m_writtenValues.clear();
    return true;
}

void JournalBalances::placeWritten(qint64 id)
{
    if (!m_view || m_view->state() != TableView::State::Browse)
        return;
    // A row of an entry these writes looked up is no change the rows were not told
    // of; any other would be.
    const bool followed = m_shownValid && m_view->generation() == m_shownGeneration &&
                          (m_writtenRows.contains(id) || m_takenRows.contains(id));
    m_view->placeRow(id);
    if (followed)
        m_shownGeneration = m_view->generation();
}

bool JournalBalances::canReorderInPlace(const RegisterFilter &filter) const
{
    if (!m_shownValid || !m_shown.sameMembers(filter) ||
        m_shown.periodStart != filter.periodStart || m_shown.periodEnd != filter.periodEnd)
        return false;
    // Rows a reader keeps itself stand whatever the view reads meanwhile.
    return m_shownByReader || (m_view->generation() == m_shownGeneration &&
                               m_view->state() == TableView::State::Browse);
}

void JournalBalances::rowsReadFor(const RegisterFilter &filter)
{
    dropIfUnaccounted();
    m_shown = filter;
    m_shownValid = true;
    m_shownByReader = true;
    ++m_reads;
    m_writtenRows.clear();
    m_writtenValues.clear();
    m_takenRows.clear();
}

void JournalBalances::onCommitted()
{
    // The sums stay right across the commit when every write in the transaction moved
    // them and no other program can have written: an embedded archive is locked to
    // this program while open; on a server, the next snapshot may hold others' entries.
    if (m_connection && m_connection->isOnServer())
        dropCache();
    else
        dropIfUnaccounted();
}

const JournalDaySums &JournalBalances::daySums(const RegisterFilter &filter)
{
    dropIfUnaccounted();
    for (size_t i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i].members.sameMembers(filter)) {
            std::rotate(m_cache.begin(), m_cache.begin() + qsizetype(i),
                        m_cache.begin() + qsizetype(i) + 1);
            return m_cache.front().sums;
        }
    }
    if (!m_viewTransaction)
        throw DbError(QStringLiteral("Nessun archivio è collegato."));
    RegisterFilter members = filter;
    members.periodStart = members.periodEnd = QDate();
    JournalDaySums sums(*m_viewTransaction, members);
    ++m_passes;
    if (m_cache.size() >= kCachedFilters)
        m_cache.pop_back();
    m_cache.insert(m_cache.begin(), CacheEntry{members, std::move(sums)});
    return m_cache.front().sums;
}

bool JournalBalances::openingFigures(const RegisterFilter &filter, Figures &out)
{
    out = Figures();
    if (!filter.openingBound().isValid())
        return false; // a period start that is not a date gives no value
    try {
        out = daySums(filter).before(filter.periodStart);
        return true;
    } catch (const DbError &) {
        return false; // shown as 0 and not reported, like any failed opening
    }
}

OpeningBalances JournalBalances::openings(const RegisterFilter &filter)
{
    Figures f;
    const bool ok = openingFigures(filter, f);
    return {BalanceSet::of(f), !ok};
}

OpeningBalances JournalBalances::referenceOpenings(TDM &dm, const RegisterFilter &filter)
{
    OpeningBalances result;
    const RegisterFilter::Opening order[] = {RegisterFilter::Opening::Cash,
                                             RegisterFilter::Opening::Bank,
                                             RegisterFilter::Opening::OffCash};
    for (RegisterFilter::Opening which : order) {
        try {
            const RegisterFilter::Condition st = filter.openingStatement(which);
            Query q(*dm.TSGenerico, st.sql);
            q.bindAll(st.params);
            q.execute();
            const bool row = q.next();
            switch (which) {
            case RegisterFilter::Opening::Cash:
                result.values.cash = row ? number(q, "CassaAvere") - number(q, "CassaDare") : 0;
                break;
            case RegisterFilter::Opening::Bank:
                result.values.bank = row ? number(q, "BancaAvere") - number(q, "BancaDare") : 0;
                break;
            case RegisterFilter::Opening::OffCash:
                result.values.offCash = row ? number(q, "FuoriCassa") : 0;
                break;
            }
        } catch (const DbError &) {
            result.failed = true; // this one and those after it stay 0
            break;
        }
    }
    result.values.total = result.values.cash + result.values.bank + result.values.offCash;
    return result;
}

RegisterBalances JournalBalances::refresh(const RegisterFilter &filter, const RowSink &perRow)
{
    if (!m_view)
        throw DbError(QStringLiteral("Nessun archivio è collegato."));
    RegisterBalances result;
    Figures start;
    result.opening.failed = !openingFigures(filter, start);
    result.opening.values = BalanceSet::of(start);

    struct PassScope
    {
        JournalBalances &b;
        ~PassScope()
        {
            b.m_refreshing = false;
            b.m_sink = nullptr;
        }
    } scope{*this};
    m_refreshing = true;
    m_sink = &perRow;
    m_start = start;
    m_running = start;

    dropIfUnaccounted();
    if (!m_shownByReader && canReorderInPlace(filter)) {
        // Every change since the rows were read is the view's own and was looked up:
        // the rows it holds, less those that left the filter, in the journal's order,
        // are what reading them again would give.
        QHash<qint64, bool> written = m_takenRows;
        for (auto it = m_writtenRows.cbegin(); it != m_writtenRows.cend(); ++it)
            written.insert(it.key(), it.value());
        if (written.isEmpty())
            m_view->rearrange({}, {}); // nothing changed: the balances again, for the sink
        else
            reorderView(written); // runs onRow() for every row
    } else {
        m_shownValid = false;
        m_shownByReader = false;
        const RegisterFilter::Condition where = filter.rowCondition();
        m_view->close();
        m_view->setSelection(where.sql, where.params);
        m_view->open(); // runs onRow() for every row it read
        ++m_reads;
        m_shown = filter;
        m_shownValid = true;
        m_shownGeneration = m_view->generation();
    }
    m_writtenRows.clear();
    m_writtenValues.clear();
    m_takenRows.clear();

    result.rowCount = m_view->rowCount();
    // Without rows the closing balances are the openings, all 0 when one failed.
    result.closing = BalanceSet::of(result.rowCount > 0 ? m_running : start);
    return result;
}

void JournalBalances::reorderView(const QHash<qint64, bool> &written)
{
    // Each row's key read once, so the sort compares plain numbers.
    TableView &view = *m_view;
    const int dateField = view.fieldIndex(QStringLiteral("DATA"));
    std::vector<std::pair<qint64, qint64>> keys(size_t(view.rowCount()));
    for (int r = 0; r < view.rowCount(); ++r)
        keys[size_t(r)] = {view.value(r, dateField).toDate().toJulianDay(),
                           view.value(r, m_idField).toLongLong()};
    view.rearrange([&](int row) { return written.value(keys[size_t(row)].second, true); },
                   [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
}

void JournalBalances::onRow(TableView &view, int row)
{
    if (row == 0)
        m_running = m_refreshing ? m_start : Figures();
    const auto at = [&](int i) { return micros(view.value(row, m_amountFields[i])); };
    m_running.cash += at(0) - at(1);
    m_running.bank += at(2) - at(3);
    m_running.offCash += at(4);
    const RunningValues values{amount(m_running.cash), amount(m_running.bank),
                               amount(m_running.offCash)};
    view.setCalcValue(row, m_calcFields[0], values.cash);
    view.setCalcValue(row, m_calcFields[1], values.bank);
    view.setCalcValue(row, m_calcFields[2], values.offCash);
    if (m_refreshing && m_sink && *m_sink)
        (*m_sink)(row, values);
}
