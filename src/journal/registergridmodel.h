#pragma once

#include "journalcore/vttotali.h"

#include <QAbstractTableModel>

class JournalRegister;

// The register's grid: the nine columns of the register's row set (VTTotali::Column)
// as the user reads them, following the register's refreshes.
class RegisterGridModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterGridModel)
public:
    explicit RegisterGridModel(const JournalRegister &journalRegister, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const VTTotali &rows() const;

    const JournalRegister &m_register;
};
