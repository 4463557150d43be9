#include "formats/formats.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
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

namespace Formats {

namespace {

constexpr qint64 kMaxUnits = kMaxCents / 100;

// The text of the amount without currency symbol, sign blanks or thousands points,
// with "." before the decimals; empty when the text is no amount by the rules of
// parseAmount().
QString plainDecimal(const QString &text)
{
    QString t = text.trimmed();
    t.remove(currencySymbol());
    t = t.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t = t.left(1) + t.mid(1).trimmed();
    if (t.endsWith(QLatin1Char(',')) || t.endsWith(QLatin1Char('.')))
        return {};
    static const QRegularExpression italian(
        QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d*),\\d*$"));
    static const QRegularExpression plain(QStringLiteral("^[+-]?\\d*(\\.\\d*)?$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    if (!t.contains(digit))
        return {};
    if (t.contains(QLatin1Char(','))) {
        if (!italian.match(t).hasMatch())
            return {};
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t;
    }
    return plain.match(t).hasMatch() ? t : QString();
}

} // namespace

QString number(Money value, int decimals)
{
    decimals = std::clamp(decimals, 0, 6);
    qint64 unit = Money::kMicrosPerUnit;
    for (int i = 0; i < decimals; ++i)
        unit /= 10;
    const qint64 m = value.micros();
    const quint64 magnitude = m < 0 ? quint64(0) - quint64(m) : quint64(m);
    quint64 scaled = magnitude / quint64(unit);
    if ((magnitude % quint64(unit)) * 2 >= quint64(unit))
        ++scaled;
    quint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    QString whole = QString::number(scaled / pow);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    QString out = (m < 0 && scaled != 0) ? QStringLiteral("-") + whole : whole;
    if (decimals > 0)
        out += QLatin1Char(',') +
               QStringLiteral("%1").arg(scaled % pow, decimals, 10, QLatin1Char('0'));
    return out;
}

QString money(Money value)
{
    const Money v = value.roundedToCents();
    return (v.isNegative() ? QStringLiteral("-") : QString()) + currencySymbol() +
           QLatin1Char(' ') + number(v.isNegative() ? -v : v);
}

QString editableAmount(Money value)
{
    QString s = number(value).remove(QLatin1Char('.'));
    if (s.endsWith(QLatin1String(",00")))
        s.chop(3);
    else if (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

Money parseMoney(const QString &text, bool *ok)
{
    const QString t = plainDecimal(text);
    bool good = !t.isEmpty();
    qint64 units = 0;
    qint64 micros = 0;
    bool negative = false;
    if (good) {
        int i = 0;
        if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
            negative = t[0] == QLatin1Char('-');
            ++i;
        }
        for (; i < t.size() && t[i] != QLatin1Char('.'); ++i) {
            units = units * 10 + (t[i].unicode() - '0');
            if (units > kMaxUnits) {
                good = false;
                break;
            }
        }
        qint64 place = Money::kMicrosPerUnit / 10;
        bool roundUp = false;
        for (++i; good && i < t.size(); ++i) {
            const int d = t[i].unicode() - '0';
            if (place > 0) {
                micros += d * place;
                place /= 10;
            } else {
                roundUp = d >= 5; // the first digit beyond the millionths decides
                break;
            }
        }
        if (roundUp)
            ++micros;
        if (good && units * Money::kMicrosPerUnit + micros > kMaxUnits * Money::kMicrosPerUnit)
            good = false;
    }
    if (ok)
        *ok = good;
    if (!good)
        return Money();
    const qint64 total = units * Money::kMicrosPerUnit + micros;
    return Money::fromMicros(negative ? -total : total);
}

} // namespace Formats
