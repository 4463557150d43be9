#pragma once

#include "forms/fixeddialog.h"

class HistoryModel;
class PasswordTries;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "Storico": every change, deletion, import and restore of one journal entry, with
// the entry as it was each time, oldest first. While an alteration of the archive's
// history waits to be acknowledged, it is shown above the rows, with the password box
// that acknowledges it.
class EntryHistoryDialog final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryHistoryDialog)
public:
    EntryHistoryDialog(qint64 entryId, QWidget *parent = nullptr);

    const HistoryModel &model() const { return *m_model; }

public slots:
    void BRiconosciClick();

private:
    void showBreak();

    HistoryModel *m_model;
    QLabel *m_break;
    QLineEdit *m_passwordBox;
    QPushButton *m_BRiconosci;
    PasswordTries *m_tries;
    QTableView *m_grid;
};
