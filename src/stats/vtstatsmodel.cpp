/*
 * Presents the twelve monthly rows as a read-only table of formatted amounts. The row count is
 * fixed, so setTable replaces the values in place and announces changed cells instead of resetting
 * the model, which lets a view keep its selection. Cell texts and column extremes both go through
 * amount(), so they always agree on which figure belongs to which column.
 */
#include "stats/vtstatsmodel.h"

#include "stats/statsgrid.h"
#include "stats/statsmoney.h"

#include <QColor>

#include <algorithm>

using namespace Stats;

VTStatsModel::VTStatsModel(QObject *parent) : QAbstractTableModel(parent) {}

void VTStatsModel::setTable(const VTStats &table)
{
    m_table = table;
    for (int c = ColFuoriCassa; c < ColumnCount; ++c) {
        // Starting from zero keeps zero within the extremes: a column running from -50 to -20
        // yields -50 and 0.
        JournalMoney::Micros low = 0;
        JournalMoney::Micros high = 0;
        for (int r = 0; r < rowCount(); ++r) {
            low = std::min(low, amount(r, c));
            high = std::max(high, amount(r, c));
        }
        m_extremes[size_t(c)] = QStringList{moneyText(low), moneyText(high)};
    }
    // Sent after the extremes are rebuilt, so a view that asks for them in response gets the new
    // texts.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// Balances are worked out from the row on each call. With 500 in and 200 out in cash, 100 in and
// 150 out at the bank, they are 300, -50 and 250 overall; FuoriCassa has no part in them.
JournalMoney::Micros VTStatsModel::amount(int row, int column) const
{
    const VTStatsRow &r = m_table.rows.at(size_t(row));
    switch (column) {
    case ColFuoriCassa:
        return r.FuoriCassa;
    case ColEntrateCassa:
        return r.EntrateCassa;
    case ColUsciteCassa:
        return r.UsciteCassa;
    case ColSaldoCassa:
        return r.SaldoCassa();
    case ColEntrateBanca:
        return r.EntrateBanca;
    case ColUsciteBanca:
        return r.UsciteBanca;
    case ColSaldoBanca:
        return r.SaldoBanca();
    case ColSaldo:
        return r.Saldo();
    default:
        return 0;
    }
}

int VTStatsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int VTStatsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VTStatsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The month needs its own branch, since amount() returns 0 for that column.
        return c == ColMese ? m_table.rows.at(size_t(index.row())).Mese
                            : moneyText(amount(index.row(), c));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (c == ColMese ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::BackgroundRole:
        if (c == ColSaldoCassa || c == ColSaldoBanca)
            return QColor(0xE1, 0xE1, 0xFF);
        if (c == ColSaldo)
            return QColor(0xFF, 0xFF, 0x71);
        return {};
    default:
        return {};
    }
}

QVariant VTStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == StatsGrid::WidestTextsRole && section > ColMese &&
        section < ColumnCount)
        return m_extremes.at(size_t(section));
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles are picked by section number, so their order and count must follow the Column
    // enum.
    static const char *const kTitles[] = {"Mese",         "Fuori Cassa", "Entrate Cassa",
                                          "Uscite Cassa", "Saldo Cassa", "Entrate Banca",
                                          "Uscite Banca", "Saldo Banca", "Saldo"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}
