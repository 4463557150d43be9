/*
 * Judges an amount box's text by its characters, then its length, then its size in cents, and the
 * first failed check refuses it. The answer is never Intermediate, so an empty or half-typed
 * number is already Acceptable. The sign plays no part in the size.
 */
#include "widgets/amountvalidator.h"

#include "formats/formats.h"

AmountValidator::AmountValidator(const QString &characters, int limit, QObject *parent)
    : QValidator(parent),
      m_characters(QRegularExpression::anchoredPattern(QStringLiteral("[%1]*").arg(characters))),
      m_limit(limit)
{
}

int AmountValidator::neededLength(const QString &text)
{
    const auto points = int(text.count(QLatin1Char('.')));
    const bool grouping = text.contains(QLatin1Char(',')) || points > 1;
    return int(text.size()) - (grouping ? points : 0);
}

qint64 AmountValidator::typedCents(const QString &text)
{
    // The comma ends the whole part, or else a lone point: "1.5" gives 150, "1.234.567" gives
    // 123456700.
    qsizetype end = text.indexOf(QLatin1Char(','));
    if (end < 0 && text.count(QLatin1Char('.')) == 1)
        end = text.indexOf(QLatin1Char('.'));
    qint64 cents = 0;
    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit())
            continue;
        if (end < 0 || i < end) {
            // Fifteen digits, leading zeros included, still fit a qint64 once multiplied by 100.
            if (++digits > 15)
                return -1;
            cents = cents * 10 + text[i].digitValue();
        }
    }
    cents *= 100;
    int places = 0;
    // Decimals past the second are dropped, not rounded.
    for (qsizetype i = end + 1; end >= 0 && i < text.size() && places < 2; ++i)
        if (text[i].isDigit())
            cents += text[i].digitValue() * (places++ == 0 ? 10 : 1);
    return cents;
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    if (!m_characters.match(input).hasMatch())
        return Invalid;
    if (neededLength(input) > m_limit)
        return Invalid;
    // A digit more would make an amount the archive cannot hold to the cent.
    const qint64 cents = typedCents(input);
    return cents >= 0 && cents <= Formats::kMaxCents ? Acceptable : Invalid;
}
