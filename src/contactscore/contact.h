#pragma once

#include <QMetaType>
#include <QString>

// One contact of the address book (a row of TRUBRICA) as a value: what the card
// edits, what the list shows and what an import makes. An empty text is a NULL
// column.
struct Contact
{
    int id = 0;        // ID; 0 until the writer stores it
    QString type;      // TIPO: "Amici", "Clienti", … (the card's "Categoria")
    QString name;      // DENOMINAZIONE
    QString address;   // INDIRIZZO
    QString town;      // CITTA
    QString province;  // PROVINCIA
    QString postCode;  // CAP
    QString workPhone; // TELLAVORO
    QString homePhone; // TELCASA
    QString fax;       // FAX
    QString mobile;    // CEL1
    QString mobile2;   // CEL2 (no box of the card shows it; kept as stored)
    QString email1;    // EMAIL1
    QString email2;    // EMAIL2
    QString messenger; // INSTANTMESSENGER
    QString web;       // WEB
    QString extra;     // EXTRA, the notes (a text blob)

    bool operator==(const Contact &) const = default;
};
Q_DECLARE_METATYPE(Contact)
