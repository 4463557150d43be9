#include "journalcore/vttotali.h"

#include "journalcore/journalmoney.h"

using JournalMoney::amount;
using JournalMoney::Micros;
using JournalMoney::micros;

void VTTotali::setRows(QVector<Row> rows)
{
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
