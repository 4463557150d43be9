/*
 * Holds the register's rows and their column sums and serves them to Qt views as formatted cells.
 * Rows arrive either through beginRebuild(), append() and endRebuild(), in that order, or at once
 * through setRows(); both ways run computeTotals() before the model reset ends. data() formats a
 * stored row on each request and takes the running balances as the row brings them, without
 * working them out.
 */
#include "journal/vttotali.h"

#include "formats/formats.h"
#include "journalcore/journalmoney.h"

#include <QBrush>
#include <QColor>
#include <QFont>

using JournalMoney::amount;
using JournalMoney::Micros;
using JournalMoney::micros;

namespace {

const QColor kOutColour(0xc0, 0x00, 0x00);

// An amount column: nothing where the entry moved nothing, so the eye finds the
// columns an entry really touches; balances always show.
QString amountCell(double value, bool always)
{
    // Rounding comes before the test, so an amount too small to make a cent is left blank too, not
    // only an exact 0.
    if (!always && Formats::roundCents(value) == 0.0)
        return QString();
    return Formats::money(value);
}

// The grid shows one line per entry: line breaks of a long operation become blanks.
QString oneLine(QString text)
{
    // The pair goes first: a CR LF then gives one blank, where replacing its two characters singly
    // would give two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

VTTotali::VTTotali(QObject *parent) : QAbstractTableModel(parent) {}

void VTTotali::beginRebuild()
{
    // A second call before endRebuild() empties the rows again but opens no second reset, as each
    // beginResetModel() needs its own endResetModel().
    if (!m_rebuilding)
        beginResetModel();
    m_rebuilding = true;
    m_rows.clear();
    m_totals = Totals();
}

void VTTotali::append(Row row)
{
    // Sends no signal and leaves the totals alone: it relies on the reset opened by beginRebuild()
    // and the sums made in endRebuild().
    m_rows.append(std::move(row));
}

void VTTotali::endRebuild()
{
    // Summed before the reset ends, so whoever reacts to modelReset reads totals that match the
    // new rows.
    computeTotals();
    if (m_rebuilding)
        endResetModel();
    m_rebuilding = false;
}

void VTTotali::setRows(QVector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    computeTotals();
    endResetModel();
}

void VTTotali::computeTotals()
{
    // Adding in millionths avoids the drift of doubles: 0.1 + 0.2 is summed as 100000 + 200000 and
    // comes back as 0.3, not 0.30000000000000004.
    Micros off = 0, inC = 0, outC = 0, inB = 0, outB = 0;
    for (const Row &r : m_rows) {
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

int VTTotali::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VTTotali::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VTTotali::data(const QModelIndex &index, int role) const
{
    // An index kept from before a rebuild may lie past the end of a shorter row set.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case ColData:
            return Formats::date(r.Data);
        case ColOperazioneControparte:
            return oneLine(r.OperazioneControparte);
        case ColFuoriCassa:
            return amountCell(r.FuoriCassa, false);
        case ColAvereC:
            return amountCell(r.AvereC, false);
        case ColDareC:
            return amountCell(r.DareC, false);
        case ColAvereB:
            return amountCell(r.AvereB, false);
        case ColDareB:
            return amountCell(r.DareB, false);
        case ColSaldoCassa:
            return amountCell(r.SaldoCassa, true);
        case ColSaldoBanca:
            return amountCell(r.SaldoBanca, true);
        }
        return {};
    case Qt::ToolTipRole:
        // The tooltip keeps the line breaks that oneLine() takes out of the cell.
        return c == ColOperazioneControparte ? QVariant(r.OperazioneControparte) : QVariant();
    case Qt::TextAlignmentRole:
        if (c == ColData)
            return int(Qt::AlignCenter);
        if (c == ColOperazioneControparte)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (c == ColData) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (c == ColDareC || c == ColDareB)
            return QBrush(kOutColour);
        return {};
    default:
        return {};
    }
}

QVariant VTTotali::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The register draws its own two-level headings above the grid; these names
    // serve screen readers and anyone showing the header.
    static const char *const names[ColumnCount] = {"DATA",    "OPERAZIONE", "Fuori Cassa",
                                                   "Entrate", "Uscite",     "Entrate",
                                                   "Uscite",  "Cassa",      "Banca"};
    // The names must stay in the order of Column; the range test keeps the section inside the
    // array.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromLatin1(names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
