#pragma once

#include "formats/money.h"

#include <QDate>
#include <QMetaType>
#include <QString>

// One entry of the journal (a row of TPNOTA) as a value: what the entry editor edits,
// what an import makes and what the register places. Amounts are exact; a NULL
// amount column reads as 0.
struct JournalEntry
{
    int id = 0;          // ID; 0 until the writer stores it
    QDate date;          // DATA
    QString operation;   // DESCRIZIONE ("Operazione :")
    QString counterpart; // CONTROPARTE
    QString bank;        // BANCA
    QString category;    // GRUPPO ("Categoria :")
    QString type;        // TIPO: never set by this program, kept as read
    Money cashIn;        // CASSAAVERE ("Entrate Cassa")
    Money cashOut;       // CASSADARE ("Uscite Cassa")
    Money bankIn;        // BANCAAVERE ("Entrate Banca")
    Money bankOut;       // BANCADARE ("Uscite Banca")
    Money offCash;       // FUORICASSA

    bool operator==(const JournalEntry &) const = default;
};
Q_DECLARE_METATYPE(JournalEntry)
