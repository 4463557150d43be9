/*
 * Presents the summary rows as a read-only table of formatted amounts. Rows come in through
 * setRows, which copies them and works out each amount column's extreme texts inside one model
 * reset, so that data and headerData answer from the same filling. Month columns map to the mesi
 * array by subtracting ColGennaio.
 */
#include "stats/vtriepilogomodel.h"

#include "stats/statsgrid.h"
#include "stats/statsmoney.h"

#include <QColor>

#include <algorithm>

using namespace Stats;

VTRiepilogoModel::VTRiepilogoModel(QObject *parent) : QAbstractTableModel(parent) {}

void VTRiepilogoModel::setRows(const VTRiepilogo &rows)
{
    // A full reset, because the number of rows can change from one filling to the next.
    beginResetModel();
    m_rows = rows;
    // One pass over the numbers gives each column's extremes, from which the grid
    // sizes the column without measuring every cell.
    std::array<JournalMoney::Micros, ColumnCount> low{};
    std::array<JournalMoney::Micros, ColumnCount> high{};
    // Both arrays start at zero, so zero always counts: a column holding only 120 and 300 yields 0
    // and 300, and an empty summary yields zero for both.
    for (const VTRiepilogoRow &r : m_rows) {
        for (int c = ColGennaio; c <= ColDicembre; ++c) {
            low[size_t(c)] = std::min(low[size_t(c)], r.mesi.at(size_t(c - ColGennaio)));
            high[size_t(c)] = std::max(high[size_t(c)], r.mesi.at(size_t(c - ColGennaio)));
        }
        low[ColTotale] = std::min(low[ColTotale], r.Totale());
        high[ColTotale] = std::max(high[ColTotale], r.Totale());
    }
    for (int c = ColGennaio; c < ColumnCount; ++c)
        m_extremes[size_t(c)] = QStringList{moneyText(low[size_t(c)]), moneyText(high[size_t(c)])};
    endResetModel();
}

int VTRiepilogoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VTRiepilogoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VTRiepilogoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    const VTRiepilogoRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (c == ColDescrizione)
            return r.Descrizione;
        // Column 3 reads mesi[2], the amount for March; the total is summed from the months on
        // each call.
        return moneyText(c == ColTotale ? r.Totale() : r.mesi.at(size_t(c - ColGennaio)));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (c == ColDescrizione ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::BackgroundRole:
        return c == ColTotale ? QVariant(QColor(0xE1, 0xE1, 0xFF)) : QVariant();
    case Qt::ToolTipRole:
        return c == ColDescrizione ? r.Descrizione : QVariant();
    default:
        return {};
    }
}

QVariant VTRiepilogoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The description column is left out because setRows prepares no extremes for it.
    if (orientation == Qt::Horizontal && role == StatsGrid::WidestTextsRole &&
        section > ColDescrizione && section < ColumnCount)
        return m_extremes.at(size_t(section));
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == ColDescrizione)
        return QStringLiteral("Descrizione");
    if (section == ColTotale)
        return QStringLiteral("Totale");
    // monthName counts from 1, so section 1 asks for month 1, Gennaio.
    if (section >= ColGennaio && section <= ColDicembre)
        return monthName(section - ColGennaio + 1);
    return {};
}
