#include "formats/money.h"

#include <cmath>

Money Money::fromDouble(double amount)
{
    const double scaled = amount * double(kMicrosPerUnit);
    // Beyond what 64 bits hold in millionths (about 9.2e12 units) no amount of this
    // program can be: such a value is damage, not money.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return Money();
    return Money(qint64(std::llround(scaled)));
}

Money Money::roundedToCents() const
{
    constexpr qint64 unit = kMicrosPerUnit / 100;
    const qint64 whole = m_micros / unit;
    const qint64 rest = m_micros % unit; // same sign as m_micros
    qint64 cents = whole;
    if (rest * 2 >= unit)
        ++cents;
    else if (rest * 2 <= -unit)
        --cents;
    return fromCents(cents);
}
