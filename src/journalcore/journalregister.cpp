/*
 * Keeps a set of journal rows and its balances in step with the journal view. A refresh builds the
 * rows in a local vector while JournalBalances runs its pass, then swaps rows, balances and filter
 * in together between aboutToReset and reset. Deletion goes through the view's current row and
 * ends in a refresh, so the rows held here are never patched singly. A count of holds, together
 * with the view's editing state, decides whether rows may be replaced or released.
 */
#include "journalcore/journalregister.h"

#include "journalcore/journalmoney.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <malloc.h>

using JournalMoney::amount;
using JournalMoney::micros;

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

QVector<VTTotali::Row> JournalRegister::readRows(const RegisterFilter &filter,
                                                 RegisterBalances &balances)
{
    const TableView &v = m_view;
    const int id = v.fieldIndex(QStringLiteral("ID"));
    const int data = v.fieldIndex(QStringLiteral("DATA"));
    const int descrizione = v.fieldIndex(QStringLiteral("DESCRIZIONE"));
    const int controparte = v.fieldIndex(QStringLiteral("CONTROPARTE"));
    const int banca = v.fieldIndex(QStringLiteral("BANCA"));
    const int gruppo = v.fieldIndex(QStringLiteral("GRUPPO"));
    const int cassaAvere = v.fieldIndex(QStringLiteral("CASSAAVERE"));
    const int cassaDare = v.fieldIndex(QStringLiteral("CASSADARE"));
    const int bancaAvere = v.fieldIndex(QStringLiteral("BANCAAVERE"));
    const int bancaDare = v.fieldIndex(QStringLiteral("BANCADARE"));
    const int fuoriCassa = v.fieldIndex(QStringLiteral("FUORICASSA"));

    QVector<VTTotali::Row> rows;
    balances = m_journal->refresh(filter, [&](int row, const RunningValues &values) {
        // Reserving earlier would use the row count of the previous selection. With no rows
        // selected this is never called and the result stays empty.
        if (row == 0) // the view has read every row before the pass starts
            rows.reserve(v.rowCount());
        VTTotali::Row r;
        r.Id = v.value(row, id).toInt();
        r.Data = v.value(row, data).toDate();
        r.SaldoCassa = values.cash;
        r.SaldoBanca = values.bank;
        r.Operazione = v.value(row, descrizione).toString();
        r.Controparte = v.value(row, controparte).toString();
        r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
        r.DareC = v.value(row, cassaDare).toDouble();
        r.AvereC = v.value(row, cassaAvere).toDouble();
        r.DareB = v.value(row, bancaDare).toDouble();
        r.AvereB = v.value(row, bancaAvere).toDouble();
        r.Banca = v.value(row, banca).toString();
        r.FuoriCassa = v.value(row, fuoriCassa).toDouble();
        r.Gruppo = v.value(row, gruppo).toString();
        rows.append(std::move(r));
    });
    return rows;
}

bool JournalRegister::refresh(const RegisterFilter &filter)
{
    if (isHeld())
        return false;
    // All or nothing: the new rows are built aside and taken only when the whole
    // refresh has succeeded.
    RegisterBalances balances;
    QVector<VTTotali::Row> rows;
    try {
        rows = readRows(filter, balances);
    } catch (...) {
        // Runs before the rethrow; the bare throw still passes on the original error, even when
        // putting the view back has failed too.
        putViewBack();
        throw;
    }
    // Emitted only once nothing is left to read, so a failed read never leaves listeners between
    // the two signals.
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
    // Without a successful refresh, or after a release, there are no rows for the view to match.
    if (!hasShown() || m_released)
        return;
    // The journal view back on the rows shown, so the editor and the deletion work
    // on them; should the archive fail again, the error already on its way says so.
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
    // m_view is a reference and cannot show that the view is gone, so the pointer is tested.
    if (m_dm.TPNota)
        m_view.close();
    // Asks the C library to hand freed heap memory back to the system, hence after rows and view
    // have let go.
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

bool JournalRegister::locate(const EditedEntry &entry)
{
    // A new entry has no row to find, so the view's current row stays where it is.
    if (entry.isNew())
        return true;
    return rowOf(entry.id) >= 0 && m_view.locate(QStringLiteral("ID"), entry.id);
}

bool JournalRegister::removeEntry(qint64 id)
{
    if (m_holds > 0 || !locate(EditedEntry::withId(id)))
        return false;
    try {
        WriteGuard write(m_view);
        m_view.remove();
        write.commit();
    } catch (const RowConflictError &) {
        // The write guard has already been destroyed by the time this handler runs.
        refresh(); // deleted or changed by another user: the journal as it is now
        throw;
    }
    refresh();
    return true;
}
