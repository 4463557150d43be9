#pragma once

#include <QString>
#include <QVariant>

#include <cmath>

// Journal amounts are floating-point columns, but a balance is a sum of many of them:
// adding 0,10 a thousand times in doubles does not give 100. Balances are therefore
// accumulated in whole millionths of the money unit, where every addition is exact,
// and turned back into a double only to be shown or handed on.
namespace JournalMoney {

using Micros = qint64;

// An amount column's value in millionths; NULL counts as 0. The same rounding as
// the engine's CAST(x * 1000000 AS BIGINT): to the nearest, halves away from zero.
inline Micros micros(const QVariant &amount)
{
    return amount.isNull() ? 0 : Micros(std::llround(amount.toDouble() * 1000000.0));
}

// The same for a value already read as a number (a held row's amount).
inline Micros micros(double amount)
{
    return Micros(std::llround(amount * 1000000.0));
}

// The double nearest to the exact sum.
inline double amount(Micros m)
{
    return double(m) / 1000000.0;
}

// The SQL expression that turns an amount column into millionths for SUM.
inline QString microsSql(const char *column)
{
    return QStringLiteral("CAST(%1 * 1000000 AS BIGINT)").arg(QLatin1String(column));
}

// Cash, bank and off-cash in millionths.
struct Figures
{
    Micros cash = 0;
    Micros bank = 0;
    Micros offCash = 0;

    Figures &operator+=(const Figures &o)
    {
        cash += o.cash;
        bank += o.bank;
        offCash += o.offCash;
        return *this;
    }
    Figures &operator-=(const Figures &o)
    {
        cash -= o.cash;
        bank -= o.bank;
        offCash -= o.offCash;
        return *this;
    }
};

} // namespace JournalMoney
