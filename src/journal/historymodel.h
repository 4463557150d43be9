#pragma once

#include "journalcore/entryhistory.h"

#include <QAbstractTableModel>

class QTableView;
class QWidget;

// The grid's model of history rows: when and what was done, then the entry as it was.
class HistoryModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColMomento,
        ColAzione,
        ColId,
        ColData,
        ColOperazione,
        ColControparte,
        ColCategoria,
        ColBanca,
        ColEntrateCassa,
        ColUsciteCassa,
        ColFuoriCassa,
        ColEntrateBanca,
        ColUsciteBanca,
        ColUtente,
        ColPostazione,
        ColumnCount
    };

    explicit HistoryModel(QObject *parent = nullptr);

    void setRows(QVector<HistoryRow> rows);
    const QVector<HistoryRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QVector<HistoryRow> m_rows;
};

// The read-only grid the history dialogs show `model` in: whole rows, one at a time,
// columns as wide as their contents, no row numbers.
QTableView *newHistoryGrid(HistoryModel *model, const QString &objectName, QWidget *parent);
