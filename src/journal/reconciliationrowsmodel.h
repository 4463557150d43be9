#pragma once

#include <QAbstractTableModel>

class BankReconciliation;

// The bank's unreconciled entries as "Riconciliazione Banca" lists them: a tick, the
// date, the operation, money in and out, and whether the imported statement has the
// movement. Ticks changed in the grid go straight to the reconciliation.
class ReconciliationRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReconciliationRowsModel)
public:
    enum Column {
        ColTick,
        ColData,
        ColOperazione,
        ColEntrate,
        ColUscite,
        ColEstratto,
        ColumnCount
    };

    explicit ReconciliationRowsModel(BankReconciliation &reconciliation, QObject *parent = nullptr);

    // After the reconciliation was read again.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void ticksChanged();

private:
    BankReconciliation &m_reconciliation;
};
