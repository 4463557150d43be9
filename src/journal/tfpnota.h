#pragma once

#include "forms/editedvalue.h"
#include "forms/editorwindow.h"
#include "journalcore/entrysteps.h"
#include "journalcore/journalentry.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class AttachmentList;
class DateBox;
class FieldBinding;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The journal entry editor "Scrittura Contabile". It edits the entry it is given as a
// value: a stored one (loaded by its ID), or a new one (ID 0) whose fields are a
// proposal: a new entry without a date starts on today, one without a category on the
// predefined category. "&Salva (F10)" checks date, category, operation and amounts and
// hands the entry to JournalStore, in one transaction with the save steps added; saved()
// is then the entry as stored, with its ID. The typed operation and category can be
// added to their lists, and the contacts, banks and operations lists can be opened
// from here. Its "Alle&gati" list holds the documents added and removed until the
// save, which writes them in the entry's own transaction.
class TFPNota final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFPNota)
public:
    // Reads the three lists, then shows the entry. Show it with exec().
    explicit TFPNota(const JournalEntry &entry, QWidget *parent = nullptr);

    bool isNewEntry() const { return m_edit.id() == 0; }
    // The entry as the boxes hold it now (an amount that is no number counts as 0).
    JournalEntry edited() const;
    // The entry as stored by the last save, with its ID; ID 0 before any.
    JournalEntry saved() const { return m_edit.saved().value_or(JournalEntry()); }
    QVariant savedId() const override { return m_edit.savedId(); }

    // A step of every later save: it runs in the save's transaction, after the entry
    // is stored, with the entry as stored (its new ID known). A step that throws
    // takes the whole save back, the entry included; its message is shown and the
    // editor stays open with what was typed. (A step's conflict with another user is
    // told the same way: it is not the entry's own.)
    void addSaveStep(EntryStep step) { m_saveSteps.append(std::move(step)); }

    // Replaces the items of a list without the box reporting a change, keeping the
    // text it shows (selected again when it is among the new items).
    static void setItemsKeepingText(QComboBox *box, const QStringList &items);
    // "Alle&gati": the entry's documents, saved with it.
    AttachmentList *attachments() const { return m_attachments; }

public slots:
    void BSelIntestatarioClick();
    void BSelBancaClick();
    void LbButton1Click(); // "Memorizza Operazione"
    void LbButton2Click(); // "Elenco Operazioni"
    void LbButton4Click(); // "Memorizza Categoria"

protected:
    bool validate() override;
    void writeRow() override;
    QString valueTable() const override;
    int valueId() const override { return m_edit.id(); }
    bool reloadValue() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    // "Alle&gati", dropped files taken on the whole window.
    AttachmentList *buildAttachments();
    void applyTabOrder();
    void loadContacts();
    void loadBanks();
    void loadCategories();
    // A new entry's proposal completed as the editor starts one.
    JournalEntry proposal(JournalEntry entry) const;
    void showValue(const JournalEntry &entry);
    bool isAmountBox(QObject *object) const;
    bool amountKey(QLineEdit *box, QKeyEvent *event);

    EditedValue<JournalEntry> m_edit;
    QVector<EntryStep> m_saveSteps;
    FieldBinding *m_dateBinding = nullptr;
    FieldBinding *m_counterpartBinding = nullptr;
    FieldBinding *m_categoryBinding = nullptr;
    FieldBinding *m_operationBinding = nullptr;
    FieldBinding *m_bankBinding = nullptr;
    bool m_tabOrderApplied = false;
    DateBox *m_DBDate;
    QComboBox *m_CBInt;
    QToolButton *m_BSelIntestatario;
    QComboBox *m_CBGruppi;
    QPushButton *m_LbButton4;
    QPlainTextEdit *m_EOperazione;
    AttachmentList *m_attachments = nullptr;
    QLineEdit *m_EImporto;
    QLineEdit *m_EUscitaCassa;
    QLineEdit *m_EFuoriCassa;
    QLineEdit *m_EEntrataBanca;
    QLineEdit *m_EUsciteBanca;
    QComboBox *m_CBBanca;
    QToolButton *m_BSelBanca;
    QToolButton *m_LbButton1;
    QToolButton *m_LbButton2;
    QList<QLineEdit *> m_amounts;
    QList<FieldBinding *> m_amountBindings;
};
