/*
 * Reads a decimal text in one pass, sign, digits, point and decimals, and builds the cents from
 * integers. Text that breaks this form, or is left over at the end, gives nothing instead of a
 * partial value.
 */
#include "einvoices/decimaltext.h"

namespace DecimalText {

std::optional<qint64> cents(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    // isDigit() also accepts digits of other scripts; the limit of 128 leaves 0 to 9, which the
    // subtraction of '0' needs.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        // Thirteen digits hold any amount of an invoice and stay far from overflow.
        if (++digits > 13)
            return std::nullopt;
        whole = whole * 10 + (t[i].unicode() - '0');
    }
    if (digits == 0)
        return std::nullopt;
    qint64 fraction = 0; // hundredths
    int decimals = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            const int d = t[i].unicode() - '0';
            ++decimals;
            if (decimals > 8)
                return std::nullopt;
            if (decimals <= 2)
                fraction = fraction * 10 + d;
            else if (decimals == 3)
                roundUp = d >= 5;
        }
        if (decimals == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // "3.5" has read a fraction of 5, which must count as 50 cents.
    if (decimals == 1)
        fraction *= 10;
    // The sign comes last, so "-1.005" gives 100 + 0 + 1, then -101.
    qint64 value = whole * 100 + fraction + (roundUp ? 1 : 0);
    return negative ? -value : value;
}

} // namespace DecimalText
