#pragma once

#include "statscore/statstables.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <array>

// The monthly table as the grid of "Statistiche" shows it: the month and eight
// amounts, the three balances on their own backgrounds.
class VTStatsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VTStatsModel)
public:
    enum Column {
        ColMese,
        ColFuoriCassa,
        ColEntrateCassa,
        ColUsciteCassa,
        ColSaldoCassa,
        ColEntrateBanca,
        ColUsciteBanca,
        ColSaldoBanca,
        ColSaldo,
        ColumnCount
    };

    explicit VTStatsModel(QObject *parent = nullptr);

    void setTable(const Stats::VTStats &table);
    const Stats::VTStats &table() const { return m_table; }
    // The amount a cell shows, exact; 0 for the month column.
    JournalMoney::Micros amount(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Stats::VTStats m_table;
    // For each column of amounts, the texts of its lowest and highest value.
    std::array<QStringList, ColumnCount> m_extremes;
};
