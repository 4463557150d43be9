#pragma once

#include "forms/editorwindow.h"
#include "journalcore/journalregister.h"

#include <QStringList>

#include <functional>

class DateBox;
class FieldBinding;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The journal entry editor "Scrittura Contabile". It is given the entry it edits, in
// the journal view `DM->TPNota`: a new one it appends itself (next ID, today, zero
// amounts, the predefined category), or the entry with the given ID, which the view
// must hold. Every box is bound to a column; "&Salva (F10)" checks date, category,
// operation and amounts, posts the row and commits `TSTPNota`. The typed operation
// and category can be added to their lists, and the contacts, banks and operations
// lists can be opened from here.
class TFPNota final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFPNota)
public:
    // Runs the start sequence: the three lists, then a new row or the edit of the
    // entry. Show it with exec(). An entry the view does not hold is a DbError.
    explicit TFPNota(const EditedEntry &entry, QWidget *parent = nullptr);

    bool isNewEntry() const { return m_entry.isNew(); }
    const EditedEntry &entry() const { return m_entry; }

    // Replaces the items of a list without the box reporting a change, keeping the
    // text it shows (selected again when it is among the new items).
    static void setItemsKeepingText(QComboBox *box, const QStringList &items);
    static QStringList itemsOf(const QComboBox *box);

    // The names of its lists as it last read them, for the window it returns to.
    QStringList contactNames() const { return itemsOf(m_CBInt); }
    QStringList bankNames() const { return itemsOf(m_CBBanca); }
    QStringList categoryNames() const { return itemsOf(m_CBGruppi); }

public slots:
    void BSelIntestatarioClick();
    void BSelBancaClick();
    void LbButton1Click(); // "Memorizza Operazione"
    void LbButton2Click(); // "Elenco Operazioni"
    void LbButton4Click(); // "Memorizza Categoria"

protected:
    bool validate() override;
    void beforePost() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void applyTabOrder();
    void loadContacts();
    void loadBanks();
    void loadCategories();
    void startNewEntry();
    void editEntry();
    bool isAmountBox(QObject *object) const;
    bool amountKey(QLineEdit *box, QKeyEvent *event);

    EditedEntry m_entry;
    bool m_tabOrderApplied = false;
    DateBox *m_DBDate;
    QComboBox *m_CBInt;
    QToolButton *m_BSelIntestatario;
    QComboBox *m_CBGruppi;
    QPushButton *m_LbButton4;
    QPlainTextEdit *m_EOperazione;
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
