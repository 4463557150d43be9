#pragma once

#include "forms/fixeddialog.h"

#include <QDate>

class HistoryModel;
class QLabel;
class QPushButton;
class QTableView;

// "Movimenti eliminati": the entries of a period deleted and not restored since, each
// as it was when deleted; "&Ripristina" writes the selected one back with its ID and
// values.
class DeletedEntriesDialog final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeletedEntriesDialog)
public:
    DeletedEntriesDialog(const QDate &from, const QDate &to, QWidget *parent = nullptr);

    const HistoryModel &model() const { return *m_model; }

public slots:
    void BRipristinaClick();

private:
    void reload();

    QDate m_from;
    QDate m_to;
    HistoryModel *m_model;
    QLabel *m_title;
    QTableView *m_grid;
    QPushButton *m_BRipristina;
};
