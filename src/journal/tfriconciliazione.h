#pragma once

#include "statements/bankreconciliation.h"

#include <QDialog>

class DateBox;
class QGridLayout;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class ReconciliationRowsModel;

// "Riconciliazione Banca": a bank, the statement's day and closing balance (filled in
// from the bank's last imported statement), the bank's unreconciled entries up to that
// day with a tick each, the balances and the difference; what explains a difference
// both ways, each with its button; "&Concludi" marks the ticked entries reconciled,
// "Annulla &ultima riconciliazione" takes the bank's last one back, "&Stampa" prints
// it.
class TFRiconciliazione final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRiconciliazione)
public:
    // Opens on `bank` when it is one of the archive's banks, else on the first.
    explicit TFRiconciliazione(const QString &bank = {}, QWidget *parent = nullptr);
    ~TFRiconciliazione() override;

    const BankReconciliation &reconciliation() const { return m_reconciliation; }
    QString differenceText() const;
    // Whether anything was written while the window was open.
    bool changedJournal() const { return m_changed; }

public slots:
    void BConcludiClick();
    void BAnnullaClick();
    void BStampaClick();
    void BApriClick();
    void BAggiungiClick();

private:
    // The balances under the grid, and the two lists of what explains a difference.
    QGridLayout *buildBalances();
    QHBoxLayout *buildDifferences();
    void onBankChanged();
    // Reads the bank again for the boxes' day and balance.
    void reload();
    void showBalances();
    void showDifferences();
    bool readBoxes(QDate *day, Money *balance, bool tell);

    BankReconciliation m_reconciliation;
    ReconciliationRowsModel *m_model;
    bool m_changed = false;
    bool m_filling = false;

    QComboBox *m_CBBanca;
    DateBox *m_DBData;
    QLineEdit *m_ESaldo;
    QLabel *m_source;
    QTableView *m_grid;
    QLabel *m_previous;
    QLabel *m_ticked;
    QLabel *m_reconciled;
    QLabel *m_statement;
    QLabel *m_difference;
    QListWidget *m_notInStatement;
    QListWidget *m_notInJournal;
    QPushButton *m_BApri;
    QPushButton *m_BAggiungi;
    QPushButton *m_BConcludi;
    QPushButton *m_BAnnulla;
    QPushButton *m_BStampa;
    QPushButton *m_BChiudi;
};
