#pragma once

#include <QStringList>

// The columns of the journal TPNOTA, in the one order every reader and writer of an
// entry uses (the journal view, the entry's writer, the statement import and its
// fingerprints): spelled here only.
namespace JournalColumns {

enum Index {
    Descrizione, // the operation
    Controparte,
    Banca,
    CassaAvere, // cash in
    CassaDare,  // cash out
    BancaAvere, // bank in
    BancaDare,  // bank out
    Data,
    Tipo, // never written by this program
    Id,
    FuoriCassa,
    Gruppo, // the category
    Count
};

inline QStringList names()
{
    return {
        QStringLiteral("DESCRIZIONE"), QStringLiteral("CONTROPARTE"), QStringLiteral("BANCA"),
        QStringLiteral("CASSAAVERE"),  QStringLiteral("CASSADARE"),   QStringLiteral("BANCAAVERE"),
        QStringLiteral("BANCADARE"),   QStringLiteral("DATA"),        QStringLiteral("TIPO"),
        QStringLiteral("ID"),          QStringLiteral("FUORICASSA"),  QStringLiteral("GRUPPO")};
}

// The amount columns, whose NULL counts as 0.
inline bool isAmount(int index)
{
    return (index >= CassaAvere && index <= BancaDare) || index == FuoriCassa;
}

// The amount columns' names: cash in and out, bank in and out, off cash.
inline QStringList amountNames()
{
    QStringList amounts;
    const QStringList all = names();
    for (int i = 0; i < Count; ++i)
        if (isAmount(i))
            amounts << all[i];
    return amounts;
}

} // namespace JournalColumns
