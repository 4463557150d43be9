#include "formats/formats.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace Formats {

namespace {

// Rounds to `decimals` places the decimal number a double stands for: its first 15
// significant digits, which every double holds faithfully. Rounding the binary value
// itself would make 1,005 (stored just below) 1,00 while 0,005 becomes 0,01; halves
// go away from zero, as a person rounds. The result is never -0.
double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 15)
        return value;
    if (value == 0)
        return 0.0;
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, std::fabs(value),
                                   std::chars_format::scientific, 14);
    // text: "d.dddddddddddddde±x", 15 digits
    long long digits = 0;
    const char *p = text;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits = digits * 10 + (*p - '0');
    int exponent = 0;
    if (p < res.ptr) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, exponent);
    }
    // value * 10^decimals == digits * 10^shift
    const int shift = exponent - 14 + decimals;
    if (shift >= 0)
        return value; // no digit beyond the last place kept
    if (shift < -15)
        return 0.0;
    long long unit = 1;
    for (int i = 0; i < -shift; ++i)
        unit *= 10;
    long long units = digits / unit;
    if ((digits % unit) * 2 >= unit)
        ++units;
    if (units == 0)
        return 0.0;
    const double r = double(units) / std::pow(10.0, decimals);
    return value < 0 ? -r : r;
}

} // namespace

QString date(const QDate &d)
{
    return d.isValid() ? d.toString(kDate) : QString();
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, kDate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

double roundCents(double value)
{
    return roundDecimal(value, 2);
}

QString number(double value, int decimals)
{
    const double v = roundDecimal(value, decimals);
    const bool negative = v < 0;
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const QString frac = digits.section(QLatin1Char('.'), 1, 1);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (decimals > 0)
        out += QLatin1Char(',') + frac;
    return out;
}

QString currencySymbol()
{
    const QString s = QLocale::system().currencySymbol();
    return s.isEmpty() ? QStringLiteral("€") : s;
}

QString money(double value)
{
    const double v = roundCents(value);
    const QString n = number(std::fabs(v));
    return (v < 0 ? QStringLiteral("-") : QString()) + currencySymbol() + QLatin1Char(' ') + n;
}

double parseAmount(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.remove(currencySymbol());
    t = t.trimmed();
    // money() puts the sign before the symbol: "-€ 5,00" leaves "- 5,00".
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t = t.left(1) + t.mid(1).trimmed();
    bool good = false;
    double v = 0;
    // A text that ends in a separator lost what followed it ("1.234.567," was
    // "1.234.567,89" cut by a box's limit): it is no amount, never the whole part.
    if (t.endsWith(QLatin1Char(',')) || t.endsWith(QLatin1Char('.'))) {
        good = false;
    } else if (t.contains(QLatin1Char(','))) {
        // With a decimal comma, a point can only group thousands before it: "1,234.50"
        // or "12.34,5" would otherwise be read as some other amount.
        static const QRegularExpression italian(
            QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d*),\\d*$"));
        static const QRegularExpression digit(QStringLiteral("\\d"));
        if (italian.match(t).hasMatch() && t.contains(digit)) {
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            v = t.toDouble(&good);
        }
    } else {
        v = t.toDouble(&good);
    }
    good = good && std::isfinite(v) && std::fabs(v) <= kMaxAmount;
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

} // namespace Formats
