#pragma once

#include "duedatescore/duedate.h"
#include "forms/editedvalue.h"
#include "forms/editorwindow.h"
#include "paymentscore/seriesstore.h"

#include <optional>

class AttachmentList;
class DateBox;
class FieldBinding;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

// "Scadenze", the editor of one due date, given as a value: a new one (newDueDate())
// or one loaded by its ID. The counterpart offers the contact names and takes any
// typed name; the button beside it opens the contacts registry and reads the names
// again afterwards. "Ripeti :" makes the due date a series (monthly, every two,
// three or six months, yearly) that ends never, on a day or after a number of times;
// a change of an occurrence asks whether the following ones change with it. The save
// needs a date, then a description; it hands the edited value to DueDateStore (and the
// series to SeriesStore, and the documents of its "Alle&gati" list, in the same
// transaction), and saved() is what the archive then holds. Show it with exec().
class TFScadenze final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFScadenze)
public:
    explicit TFScadenze(const DueDate &dueDate, QWidget *parent = nullptr);

    // A new due date as the editor starts it: today, an amount of 0, open.
    static DueDate newDueDate();

    // The due date as stored by the last save, with its ID.
    const std::optional<DueDate> &saved() const { return m_edit.saved(); }
    QVariant savedId() const override { return m_edit.savedId(); }

    DateBox *dateBox() const { return m_date; }
    QComboBox *counterpartBox() const { return m_counterpart; }
    QToolButton *contactsButton() const { return m_contacts; }
    QPlainTextEdit *descriptionBox() const { return m_description; }
    QLineEdit *amountBox() const { return m_amount; }
    QCheckBox *completedBox() const { return m_completed; }
    AttachmentList *attachments() const { return m_attachments; }
    // "Ripeti :" (0 "Nessuna", then by months) and its end: "Fine :" "Mai", "Il giorno"
    // (the day box) or "Dopo" (the number of times).
    QComboBox *repeatBox() const { return m_repeat; }
    QComboBox *endBox() const { return m_endKind; }
    DateBox *untilBox() const { return m_until; }
    QSpinBox *timesBox() const { return m_times; }

public slots:
    // Opens the contacts registry over the editor, then reads the names again.
    void BRubricaClick();

protected:
    bool validate() override;
    void writeRow() override;
    QString valueTable() const override;
    int valueId() const override { return m_edit.id(); }
    bool reloadValue() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void loadCounterparts();
    void limitDescription();
    void showValue(const DueDate &d);
    // The value as the inputs hold it; the amount only once validate() accepted it.
    DueDate edited() const;
    void buildRepetition(QGridLayout *grid, int row);
    void showSeries();
    void showEndInputs();
    // The series the inputs describe from `first` on; none for "Nessuna".
    std::optional<DueDateSeries> editedSeries(const QDate &first) const;

    EditedValue<DueDate> m_edit;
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
    QComboBox *m_repeat = nullptr;
    QComboBox *m_endKind = nullptr;
    DateBox *m_until = nullptr;
    QSpinBox *m_times = nullptr;
    // The series the due date belongs to, as read.
    std::optional<SeriesStore::Occurrence> m_occurrence;
};
