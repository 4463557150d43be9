#pragma once

#include <QtGlobal>

#include <compare>

// An amount of money, exact: whole millionths of the unit in a 64-bit integer, so
// that sums and differences never drift the way doubles do (0,10 added a thousand
// times is 100). The archive keeps amounts in FLOAT and DOUBLE PRECISION columns;
// fromDouble() and toDouble() are for the code that binds those columns, and
// Formats (formats/formats.h) reads and writes the texts the user sees.
class Money final
{
public:
    static constexpr qint64 kMicrosPerUnit = 1000000;

    constexpr Money() = default;
    static constexpr Money fromMicros(qint64 micros) { return Money(micros); }
    static constexpr Money fromCents(qint64 cents) { return Money(cents * 10000); }
    // The value a column holds, to the nearest millionth, halves away from zero: the
    // same rounding as the engine's CAST(x * 1000000 AS BIGINT). Not finite: 0.
    static Money fromDouble(double amount);

    constexpr qint64 micros() const { return m_micros; }
    // The double nearest to the amount, for the archive's columns.
    double toDouble() const { return double(m_micros) / double(kMicrosPerUnit); }
    // To the cent, halves away from zero, as amounts are shown.
    Money roundedToCents() const;
    constexpr bool isZero() const { return m_micros == 0; }
    constexpr bool isNegative() const { return m_micros < 0; }

    constexpr Money operator-() const { return Money(-m_micros); }
    constexpr Money operator+(Money o) const { return Money(m_micros + o.m_micros); }
    constexpr Money operator-(Money o) const { return Money(m_micros - o.m_micros); }
    constexpr Money &operator+=(Money o)
    {
        m_micros += o.m_micros;
        return *this;
    }
    constexpr Money &operator-=(Money o)
    {
        m_micros -= o.m_micros;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 micros) : m_micros(micros) {}

    qint64 m_micros = 0;
};
