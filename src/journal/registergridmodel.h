#pragma once

#include "journalcore/vttotali.h"

#include <QAbstractTableModel>
#include <QHash>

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

private:
    const VTTotali &rows() const;

    const JournalRegister &m_register;
    QHash<int, int> m_documents;
};
