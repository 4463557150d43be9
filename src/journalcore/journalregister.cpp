#include "journalcore/journalregister.h"

#include "journalcore/journalmoney.h"
#include "journalcore/journalstore.h"
#include "store/dberror.h"
#include "store/disposal.h"
#include "store/journalcolumns.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <malloc.h>

#include <algorithm>

using JournalMoney::amount;
using JournalMoney::micros;

JournalRegister::Hold::Hold(JournalRegister &r) : m_register(r)
{
    ++m_register.m_holds;
}

JournalRegister::Hold::~Hold()
{
    --m_register.m_holds;
}

JournalRegister::JournalRegister(TDM &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_view(*dm.TPNota), m_journal(new JournalBalances(dm, this))
{
    const auto field = [this](const char *name) { return m_view.fieldIndex(QLatin1String(name)); };
    m_fields = {field("ID"),         field("DATA"),      field("DESCRIZIONE"), field("CONTROPARTE"),
                field("BANCA"),      field("GRUPPO"),    field("CASSAAVERE"),  field("CASSADARE"),
                field("BANCAAVERE"), field("BANCADARE"), field("FUORICASSA")};
}

JournalRegister::~JournalRegister() = default;

bool JournalRegister::isHeld() const
{
    return m_holds > 0 || m_view.isEditing();
}

VTTotali::Row JournalRegister::entryRow(int viewRow) const
{
    const TableView &v = m_view;
    const Fields &f = m_fields;
    VTTotali::Row r;
    r.Id = v.value(viewRow, f.id).toInt();
    r.Data = v.value(viewRow, f.data).toDate();
    r.Operazione = v.value(viewRow, f.descrizione).toString();
    r.Controparte = v.value(viewRow, f.controparte).toString();
    r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
    r.DareC = v.value(viewRow, f.cassaDare).toDouble();
    r.AvereC = v.value(viewRow, f.cassaAvere).toDouble();
    r.DareB = v.value(viewRow, f.bancaDare).toDouble();
    r.AvereB = v.value(viewRow, f.bancaAvere).toDouble();
    r.Banca = v.value(viewRow, f.banca).toString();
    r.FuoriCassa = v.value(viewRow, f.fuoriCassa).toDouble();
    r.Gruppo = v.value(viewRow, f.gruppo).toString();
    return r;
}

QVector<VTTotali::Row> JournalRegister::readRows(const RegisterFilter &filter,
                                                 RegisterBalances &balances)
{
    QVector<VTTotali::Row> rows;
    balances = m_journal->refresh(filter, [&](int row, const RunningValues &values) {
        if (row == 0) // the view has read every row before the pass starts
            rows.reserve(m_view.rowCount());
        VTTotali::Row r = entryRow(row);
        r.SaldoCassa = values.cash;
        r.SaldoBanca = values.bank;
        rows.append(std::move(r));
    });
    return rows;
}

int JournalRegister::viewRowOf(qint64 id) const
{
    const int current = m_view.currentRow();
    if (current >= 0 && m_view.value(current, m_fields.id).toLongLong() == id)
        return current; // the entry just written is the view's current row
    for (int r = 0; r < m_view.rowCount(); ++r)
        if (m_view.value(r, m_fields.id).toLongLong() == id)
            return r;
    return -1;
}

bool JournalRegister::followOwnWrites()
{
    if (!hasShown() || m_released)
        return false;
    QHash<qint64, bool> written;
    if (!m_journal->takeOwnWrites(m_filter, written))
        return false;
    // An entry written that the view does not hold cannot be placed: read the rows.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        if (it.value() && viewRowOf(it.key()) < 0)
            return false;
    const OpeningBalances opening = m_journal->openings(m_filter);
    const bool openingMoved = micros(opening.values.cash) != micros(openings().cash) ||
                              micros(opening.values.bank) != micros(openings().bank) ||
                              micros(opening.values.offCash) != micros(openings().offCash) ||
                              opening.failed != m_balances.opening.failed;
    if (written.isEmpty() && !openingMoved)
        return true; // nothing the rows shown could show
    emit aboutToReset();
    int from = openingMoved ? 0 : m_rows.size();
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const int removed = m_rows.removeEntry(int(it.key()));
        if (removed >= 0)
            from = std::min(from, removed);
        const int viewRow = it.value() ? viewRowOf(it.key()) : -1;
        if (viewRow >= 0)
            from = std::min(from, m_rows.insertEntry(entryRow(viewRow)));
    }
    const JournalMoney::Figures start{micros(opening.values.cash), micros(opening.values.bank),
                                      micros(opening.values.offCash)};
    m_rows.runBalances(from, start.cash, start.bank);
    m_balances.opening = opening;
    m_balances.rowCount = m_rows.size();
    JournalMoney::Figures closing = start;
    if (!m_rows.isEmpty()) {
        closing.cash = micros(m_rows.rows().last().SaldoCassa);
        closing.bank = micros(m_rows.rows().last().SaldoBanca);
        closing.offCash += micros(m_rows.totals().FuoriCassa);
    }
    m_balances.closing = BalanceSet::of(closing);
    emit reset();
    return true;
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
    QVector<VTTotali::Row> rows;
    try {
        rows = readRows(filter, balances);
    } catch (...) {
        putViewBack();
        throw;
    }
    emit aboutToReset();
    m_rows.setRows(std::move(rows));
    m_balances = balances;
    m_filter = filter;
    m_released = false;
    emit reset();
    return true;
}

void JournalRegister::putViewBack()
{
    if (!hasShown() || m_released)
        return;
    // The journal view back on the rows shown, so the deletion works on them; should
    // the archive fail again, the error already on its way says so.
    try {
        m_journal->refresh(m_filter);
    } catch (const DbError &) {
    }
}

bool JournalRegister::release()
{
    if (isHeld())
        return false;
    emit aboutToReset();
    m_rows.setRows({});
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
    return amount(micros(totals().FuoriCassa) + micros(openings().offCash));
}

RegisterSnapshot JournalRegister::snapshot() const
{
    return {m_rows.rows(), m_rows.totals(), m_balances, m_filter};
}

int JournalRegister::rowOf(qint64 id) const
{
    const QVector<VTTotali::Row> &rows = m_rows.rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].Id == id)
            return i;
    return -1;
}

void JournalRegister::placeEntry(qint64 id)
{
    if (!hasShown() || m_released || !m_view.isOpen())
        return;
    m_journal->placeWritten(id);
}

bool JournalRegister::removeEntry(qint64 id)
{
    const int viewRow = m_holds > 0 || rowOf(id) < 0 ? -1 : viewRowOf(id);
    if (viewRow < 0)
        return false;
    // The entry as the register read it, so a change another user made meanwhile is
    // refused rather than deleted over.
    const QVariantMap columns = m_view.rowValues(viewRow);
    QVariantList read;
    for (const QString &column : JournalColumns::names())
        read << columns.value(column);
    const JournalEntry removed = JournalStore::fromColumns(read);
    try {
        RecordWrite write(m_dm, *m_dm.TSTPNota);
        JournalStore(m_dm, &write).remove(int(id), removed);
        for (const EntryStep &step : std::as_const(m_deleteSteps))
            step(write, removed);
        write.commit();
        m_view.forgetRow(id);
    } catch (const RowConflictError &) {
        refresh(); // deleted or changed by another user: the journal as it is now
        throw;
    }
    refresh();
    return true;
}
