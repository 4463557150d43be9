#pragma once

#include "formats/money.h"

#include <QMetaType>

// One journal entry paying (part of) one due date (a row of TPAGAMENTI).
struct Payment
{
    int id = 0;      // ID; 0 until the writer stores it
    int dueDate = 0; // SCADENZA: TSCADENZE.ID
    int entry = 0;   // MOVIMENTO: TPNOTA.ID
    Money amount;    // IMPORTO: what the entry pays of the due date

    bool operator==(const Payment &) const = default;
};
Q_DECLARE_METATYPE(Payment)
