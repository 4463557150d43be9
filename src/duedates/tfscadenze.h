#pragma once

#include "duedatescore/duedate.h"
#include "forms/editorwindow.h"

#include <optional>

class AttachmentList;
class DateBox;
class FieldBinding;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// "Scadenze", the editor of one due date, given as a value: a new one (newDueDate())
// or one loaded by its ID. The counterpart offers the contact names and takes any
// typed name; the button beside it opens the contacts registry and reads the names
// again afterwards. The save needs a date, then a description; it hands the edited
// value to DueDateStore, with the documents of its "Alle&gati" list in the same write,
// and saved() is what the archive then holds. Show it with exec().
class TFScadenze final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFScadenze)
public:
    explicit TFScadenze(const DueDate &dueDate, QWidget *parent = nullptr);

    // A new due date as the editor starts it: today, an amount of 0, open.
    static DueDate newDueDate();

    // The due date as stored by the last save, with its ID.
    const std::optional<DueDate> &saved() const { return m_saved; }
    QVariant savedId() const override;

    DateBox *dateBox() const { return m_date; }
    QComboBox *counterpartBox() const { return m_counterpart; }
    QToolButton *contactsButton() const { return m_contacts; }
    QPlainTextEdit *descriptionBox() const { return m_description; }
    QLineEdit *amountBox() const { return m_amount; }
    QCheckBox *completedBox() const { return m_completed; }
    AttachmentList *attachments() const { return m_attachments; }

public slots:
    // Opens the contacts registry over the editor, then reads the names again.
    void BRubricaClick();

protected:
    bool validate() override;
    void writeRow() override;
    QString valueTable() const override;
    int valueId() const override { return m_value.id; }
    bool reloadValue() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void loadCounterparts();
    void limitDescription();
    void showValue(const DueDate &d);
    // The value as the inputs hold it; the amount only once validate() accepted it.
    DueDate edited() const;

    DueDate m_value;               // as given, or as reloaded
    std::optional<DueDate> m_read; // as the archive held it when read, for the writer
    std::optional<DueDate> m_saved;
    DateBox *m_date;
    QComboBox *m_counterpart;
    QToolButton *m_contacts;
    QPlainTextEdit *m_description;
    QLineEdit *m_amount;
    QCheckBox *m_completed;
    AttachmentList *m_attachments = nullptr;
    FieldBinding *m_dateBinding = nullptr;
    FieldBinding *m_counterpartBinding = nullptr;
    FieldBinding *m_descriptionBinding = nullptr;
    FieldBinding *m_amountBinding = nullptr;
    FieldBinding *m_completedBinding = nullptr;
    bool m_tabOrderApplied = false;
};
