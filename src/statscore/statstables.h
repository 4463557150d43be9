#pragma once

#include "journalcore/journalmoney.h"

#include <QString>
#include <QVector>

#include <array>

// The two row sets of the yearly statistics, plain rows whose money is held in exact
// millionths (JournalMoney::Micros), so that the summary's totals and the table's
// add up to the very same figure.
namespace Stats {

using JournalMoney::Micros;

// "Gennaio" .. "Dicembre" for 1 .. 12.
QString monthName(int month);

// What the summary is grouped by: the entry's category (GRUPPO) or its counterpart
// (CONTROPARTE).
enum class Grouping { Categoria, Controparte };

// One month of the year: the five sums and the three balances that follow from them.
// The balances leave the off-cash amounts out.
struct VTStatsRow
{
    int NMese = 0;
    QString Mese;
    Micros EntrateCassa = 0; // CASSAAVERE
    Micros UsciteCassa = 0;  // CASSADARE
    Micros EntrateBanca = 0; // BANCAAVERE
    Micros UsciteBanca = 0;  // BANCADARE
    Micros FuoriCassa = 0;   // FUORICASSA

    Micros SaldoCassa() const { return EntrateCassa - UsciteCassa; }
    Micros SaldoBanca() const { return EntrateBanca - UsciteBanca; }
    Micros Saldo() const { return SaldoCassa() + SaldoBanca(); }
    bool operator==(const VTStatsRow &) const = default;
};

// Always twelve rows, January first.
struct VTStats
{
    VTStats();
    std::array<VTStatsRow, 12> rows;
    bool operator==(const VTStats &) const = default;
};

// One category or counterpart: its net result in each month, off-cash included.
struct VTRiepilogoRow
{
    QString Descrizione;
    std::array<Micros, 12> mesi{}; // Gennaio .. Dicembre

    Micros Totale() const;
    bool operator==(const VTRiepilogoRow &) const = default;
};

using VTRiepilogo = QVector<VTRiepilogoRow>;

} // namespace Stats
