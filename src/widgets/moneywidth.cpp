/*
 * Measures texts with one common width for all digits and takes the wider end of a range.
 */
#include "widgets/moneywidth.h"

#include "formats/formats.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace MoneyWidth {

int ofText(const QFontMetrics &fm, const QString &text)
{
    int digit = 0;
    for (char d = '0'; d <= '9'; ++d)
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(d)));
    // If the widest digit takes 8, "11" counts 16, however narrow the font's 1 is.
    int width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? digit : fm.horizontalAdvance(c);
    return width;
}

int ofRange(const QFontMetrics &fm, double low, double high)
{
    return std::max(ofText(fm, Formats::money(low)), ofText(fm, Formats::money(high)));
}

} // namespace MoneyWidth
