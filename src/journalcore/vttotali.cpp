/*
 * Keeps the register's rows in date-then-ID order and their totals in step: setRows(),
 * removeEntry() and insertEntry() end in computeTotals(). Running balances are not touched by
 * these; the caller passes the returned index to runBalances(). setRows() does not sort, so its
 * rows must already be in that order for the binary search to work.
 */
#include "journalcore/vttotali.h"

#include "journalcore/journalmoney.h"
#include "store/disposal.h"

#include <algorithm>

using JournalMoney::amount;
using JournalMoney::Micros;
using JournalMoney::micros;

void VTTotali::setRows(QVector<Row> rows)
{
    disposeInBackground(m_rows);
    m_rows = std::move(rows);
    computeTotals();
}

void VTTotali::computeTotals()
{
    Micros off = 0, inC = 0, outC = 0, inB = 0, outB = 0;
    for (const Row &r : std::as_const(m_rows)) {
        off += micros(r.FuoriCassa);
        inC += micros(r.AvereC);
        outC += micros(r.DareC);
        inB += micros(r.AvereB);
        outB += micros(r.DareB);
    }
    m_totals.count = int(m_rows.size());
    m_totals.FuoriCassa = amount(off);
    m_totals.AvereC = amount(inC);
    m_totals.DareC = amount(outC);
    m_totals.AvereB = amount(inB);
    m_totals.DareB = amount(outB);
}

int VTTotali::removeEntry(int id)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].Id == id) {
            // Removing the last of 3 rows returns 2, equal to the new size, and runBalances(2,
            // ...) then has nothing to do.
            m_rows.remove(i);
            computeTotals();
            return i;
        }
    }
    return -1;
}

int VTTotali::insertEntry(Row row)
{
    const auto before = [](const Row &a, const Row &b) {
        return a.Data != b.Data ? a.Data < b.Data : a.Id < b.Id;
    };
    // An equal date and ID does not replace the old row, so an edited entry has to be removed
    // first.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row, before);
    const int index = int(at - m_rows.begin());
    m_rows.insert(index, std::move(row));
    computeTotals();
    return index;
}

void VTTotali::runBalances(int from, qint64 cash, qint64 bank)
{
    if (from < 0 || from >= m_rows.size())
        return;
    // The previous row's balance replaces the arguments: 100.00 there, with 20.00 in and 5.00 out
    // here, gives 115.00.
    if (from > 0) {
        cash = micros(m_rows[from - 1].SaldoCassa);
        bank = micros(m_rows[from - 1].SaldoBanca);
    }
    for (int i = from; i < m_rows.size(); ++i) {
        Row &r = m_rows[i];
        cash += micros(r.AvereC) - micros(r.DareC);
        bank += micros(r.AvereB) - micros(r.DareB);
        r.SaldoCassa = amount(cash);
        r.SaldoBanca = amount(bank);
    }
}
