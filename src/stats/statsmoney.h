#pragma once

#include "formats/formats.h"
#include "journalcore/journalmoney.h"

namespace Stats {

// An exact amount in millionths as the program shows money: rounded to the cent,
// halves away from zero, in the program's currency format.
inline QString moneyText(JournalMoney::Micros m)
{
    const qint64 cents = m >= 0 ? (m + 5000) / 10000 : -((-m + 5000) / 10000);
    return Formats::money(double(cents) / 100.0);
}

} // namespace Stats
