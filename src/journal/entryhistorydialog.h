#pragma once

#include "forms/fixeddialog.h"

class HistoryModel;
class QTableView;

// "Storico": every change, deletion, import and restore of one journal entry, with
// the entry as it was each time, oldest first.
class EntryHistoryDialog final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryHistoryDialog)
public:
    EntryHistoryDialog(qint64 entryId, QWidget *parent = nullptr);

    const HistoryModel &model() const { return *m_model; }

private:
    HistoryModel *m_model;
    QTableView *m_grid;
};
