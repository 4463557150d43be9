#pragma once

#include "statscore/statstables.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <array>

// The summary as the grid of "Riepilogo" shows it: the description, the twelve
// months and the total on its own background.
class VTRiepilogoModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VTRiepilogoModel)
public:
    enum Column { ColDescrizione, ColGennaio, ColDicembre = 12, ColTotale, ColumnCount };

    explicit VTRiepilogoModel(QObject *parent = nullptr);

    void setRows(const Stats::VTRiepilogo &rows);
    const Stats::VTRiepilogo &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Stats::VTRiepilogo m_rows;
    // For each column of amounts, the texts of its lowest and highest value.
    std::array<QStringList, ColumnCount> m_extremes;
};
