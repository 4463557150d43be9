/*
 * Supplies the Italian month names, the twelve named months of an empty year and the total of a
 * summary row.
 */
#include "statscore/statstables.h"

#include <numeric>

namespace Stats {

QString monthName(int month)
{
    static const char *const kNames[] = {"Gennaio",   "Febbraio", "Marzo",    "Aprile",
                                         "Maggio",    "Giugno",   "Luglio",   "Agosto",
                                         "Settembre", "Ottobre",  "Novembre", "Dicembre"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(kNames[month - 1]) : QString();
}

VTStats::VTStats()
{
    // NMese counts from 1 and the array from 0: June is 6 in rows[5].
    for (int m = 1; m <= 12; ++m) {
        rows[size_t(m - 1)].NMese = m;
        rows[size_t(m - 1)].Mese = monthName(m);
    }
}

Micros VTRiepilogoRow::Totale() const
{
    // The start value sets the type of the sum; a plain 0 would add up in int.
    return std::accumulate(mesi.begin(), mesi.end(), Micros(0));
}

} // namespace Stats
