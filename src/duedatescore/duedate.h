#pragma once

#include "formats/money.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <optional>

// One due date of the schedule (a row of TSCADENZE) as a value: what the editor
// edits, what the schedule shows and what an import makes.
struct DueDate
{
    int id = 0;                  // ID; 0 until the writer stores it
    QDate date;                  // DATA
    QString description;         // DESCRIZIONE
    QString counterpart;         // CONTROPARTE: a contact's name or any text
    std::optional<Money> amount; // IMPORTO; none: the archive holds NULL (an empty box)
    bool completed = false;      // COMPLETATO 1 (0 or NULL: open)

    bool operator==(const DueDate &) const = default;
};
Q_DECLARE_METATYPE(DueDate)
