/*
 * Converts dates and amounts between values and the text the user reads or types. money and
 * two-decimal number calls pass the value through roundCents before looking at its sign, so -0.004
 * gives "0,00" without a minus.
 */
#include "store/formats.h"

#include <QLocale>

#include <cmath>

namespace Formats {

QString date(const QDate &d) { return d.isValid() ? d.toString(kDate) : QString(); }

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
    const double r = std::round(value * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r; // drops the sign of -0
}

QString number(double value, int decimals)
{
    double v = value;
    if (decimals == 2)
        v = roundCents(value);
    const bool negative = v < 0;
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const QString frac = digits.section(QLatin1Char('.'), 1, 1);
    // Works from the right so that an inserted dot leaves the positions still to come unchanged:
    // 1234567 takes dots at 4 and then at 1 and becomes 1.234.567.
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
    // A comma marks the dots as thousands separators: "1.234,50" becomes "1234.50". Without a
    // comma, a dot is read as the decimal point.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool good = false;
    const double v = t.toDouble(&good);
    if (ok)
        *ok = good && std::isfinite(v);
    return good ? v : 0.0;
}

} // namespace Formats
