#pragma once

#include "formats/money.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

// One reconciliation of a bank with its statement (a row of TRICONCILIAZIONI): the
// statement's day and closing balance, and the balance of the entries marked
// reconciled once it was concluded. Balances are exact, in whole cents.
struct Reconciliation
{
    int id = 0;              // ID; 0 until concluded
    QString bank;            // BANCA
    QDate date;              // DATA: the statement's day
    Money statementBalance;  // SALDO: the closing balance the statement gives
    Money reconciledBalance; // RICONCILIATO: the marked entries' balance at the close
    int previous = 0;        // PRECEDENTE: the bank's reconciliation before; 0 for none
    int importId = 0;        // IMPORTAZIONE: the imported statement it was filled in from
    QDateTime when;          // MOMENTO
    QString user;            // UTENTE

    // What the close accepted: the statement's balance less the reconciled one.
    Money difference() const { return statementBalance - reconciledBalance; }
};
Q_DECLARE_METATYPE(Reconciliation)

// The reconciliation an entry is marked with.
struct ReconciledMark
{
    int reconciliation = 0;
    QString bank;
    QDate date; // the statement's day
};
