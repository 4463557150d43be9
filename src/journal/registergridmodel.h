#pragma once

#include "journalcore/vttotali.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QPixmap>

class JournalRegister;

// The register's grid: the nine columns of the register's row set (VTTotali::Column)
// as the user reads them, following the register's refreshes. An entry with
// documents shows a paperclip before its operation.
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
    // How many documents each entry has (entries without none are left out).
    void setDocumentCounts(QHash<int, int> counts);
    int documentCount(int entryId) const { return m_documents.value(entryId); }

    // The entries shown that are reconciled, with the statement's day, by ID: their
    // date gets a small check.
    void setReconciled(QHash<int, QDate> days);
    QDate reconciledOn(qint64 id) const { return m_reconciled.value(int(id)); }

private:
    const VTTotali &rows() const;

    const JournalRegister &m_register;
    QHash<int, QDate> m_reconciled;
    QPixmap m_check;
    QHash<int, int> m_documents;
};
