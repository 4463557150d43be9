#pragma once

#include "forms/fixeddialog.h"

#include <QDate>

class DateBox;
class PasswordTries;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Chiusura periodo": sets the date up to which the journal is closed. Moving it on
// asks for a confirmation; moving it back, or "Riapri tutto", reopens part of the
// journal and needs the reopening password (the archive's when none was set at the
// first closing), typed in its box; from the second wrong try on, each makes the next
// wait longer. "Storico chiusure" lists every closing and reopening. Accepted when the
// archive's closing date changed.
class ClosePeriodDialog final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClosePeriodDialog)
public:
    explicit ClosePeriodDialog(QWidget *parent = nullptr);

    // The day the checks take as today.
    void setToday(const QDate &today) { m_today = today; }

public slots:
    void BSalvaClick();
    void BRiapriClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCurrent();
    void showClosings();
    // Reopens down to `day` (invalid: everything) once the password is right.
    void reopen(const QDate &day);

    QDate m_current;
    QDate m_today;
    QLabel *m_state;
    DateBox *m_dateBox;
    QLineEdit *m_passwordBox;
    QLabel *m_newPasswordLabel;
    QLineEdit *m_newPasswordBox;
    QTableWidget *m_closings;
    PasswordTries *m_tries;
    QPushButton *m_BSalva;
    QPushButton *m_BRiapri;
    QPushButton *m_BAnnulla;
};
