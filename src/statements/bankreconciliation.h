#pragma once

#include "journalcore/journalentry.h"
#include "journalcore/reconciliation.h"
#include "statements/importedstatement.h"

#include <QVector>

#include <optional>

class TDM;

// A bank being reconciled with its statement, before anything is written: the
// bank's last reconciliation, its entries up to the statement's day that are not
// reconciled (each ticked or not), the balances, and, from the bank's last imported
// statement, what explains a difference both ways: the entries the statement does
// not have and the statement's movements the journal does not have. No widgets: the
// window "Riconciliazione Banca" shows it, ReconciliationStore writes it.
class BankReconciliation final
{
public:
    struct Row
    {
        JournalEntry entry;
        bool ticked = false;
        int movement = -1; // the statement's movement it matches; -1 for none
    };

    explicit BankReconciliation(TDM &dm) : m_dm(dm) {}

    // The statement's day and closing balance proposed for the bank: those of its
    // last imported statement, where that statement gave a closing balance and the
    // bank has not been reconciled up to its day yet.
    struct Proposal
    {
        QDate date;
        std::optional<Money> balance;
        int importId = 0;
    };
    static Proposal propose(TDM &dm, const QString &bank);

    // Reads the bank as it is now for a statement of `date` with its closing balance.
    void load(const QString &bank, const QDate &date, Money statementBalance);

    QString bank() const { return m_bank; }
    QDate date() const { return m_date; }
    const std::optional<Reconciliation> &previous() const { return m_previous; }
    const std::optional<ImportedStatement> &statement() const { return m_statement; }

    int size() const { return int(m_rows.size()); }
    const Row &row(int i) const { return m_rows[i]; }
    void setTicked(int i, bool ticked);

    // The balance of the entries reconciled before; with the ticked ones; the
    // statement's balance less it, to the cent.
    Money openingBalance() const { return m_opening; }
    Money tickedSum() const;
    Money reconciledBalance() const { return m_opening + tickedSum(); }
    Money statementBalance() const { return m_statementBalance; }
    Money difference() const;

    // The rows the statement does not have (an imported statement needed).
    QVector<int> entriesNotInStatement() const;
    // The statement's movements no entry of the bank matches.
    QVector<int> movementsNotInJournal() const { return m_missing; }

    // Writes a missing movement as an entry of the bank (the predefined category,
    // "Generica") through the journal's writer, and shows it ticked.
    JournalEntry addMovement(int movement);
    // Marks the ticked rows; gives the reconciliation concluded.
    Reconciliation conclude();

    // An entry's signed bank amount: money in positive.
    static Money bankAmount(const JournalEntry &e) { return e.bankIn - e.bankOut; }

private:
    void match();

    TDM &m_dm;
    QString m_bank;
    QDate m_date;
    Money m_statementBalance;
    Money m_opening;
    std::optional<Reconciliation> m_previous;
    std::optional<ImportedStatement> m_statement;
    QVector<Row> m_rows;
    QVector<int> m_missing;
};
