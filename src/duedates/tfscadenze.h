#pragma once

#include "forms/editorwindow.h"

class DateBox;
class FieldBinding;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// "Scadenze", the editor of one due date: the current row of `DM->TScadenze`. A
// caller that starts a new due date (`DM->startNewDueDate()`) leaves the row in
// insert state; otherwise the editor puts the current row into edit state itself,
// so the schedule and the main window's reminder list open it alike. The
// counterpart offers the contact names and takes any typed name; the button beside
// it opens the contacts registry and reads the names again afterwards. The save
// needs a date, then a description; the view commits it at once. Show it with exec().
class TFScadenze final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFScadenze)
public:
    explicit TFScadenze(QWidget *parent = nullptr);

    // Starts a new due date in `DM->TScadenze`: a distinct ID and an open mark from
    // the data module, today's date and an amount of 0.
    static void startNewDueDate();

    DateBox *dateBox() const { return m_date; }
    QComboBox *counterpartBox() const { return m_counterpart; }
    QToolButton *contactsButton() const { return m_contacts; }
    QPlainTextEdit *descriptionBox() const { return m_description; }
    QLineEdit *amountBox() const { return m_amount; }
    QCheckBox *completedBox() const { return m_completed; }

public slots:
    // Opens the contacts registry over the editor, then reads the names again.
    void BRubricaClick();

protected:
    bool validate() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void loadCounterparts();
    void limitDescription();

    DateBox *m_date;
    QComboBox *m_counterpart;
    QToolButton *m_contacts;
    QPlainTextEdit *m_description;
    QLineEdit *m_amount;
    QCheckBox *m_completed;
    FieldBinding *m_amountBinding = nullptr;
    bool m_tabOrderApplied = false;
};
