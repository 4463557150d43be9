#include "widgets/amountvalidator.h"

#include <algorithm>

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

int AmountValidator::wholeDigits(const QString &text)
{
    qsizetype end = text.indexOf(QLatin1Char(','));
    if (end < 0 && text.count(QLatin1Char('.')) == 1)
        end = text.indexOf(QLatin1Char('.'));
    const QString whole = end < 0 ? text : text.left(end);
    return int(std::count_if(whole.cbegin(), whole.cend(), [](QChar c) { return c.isDigit(); }));
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    if (!m_characters.match(input).hasMatch())
        return Invalid;
    if (neededLength(input) > m_limit)
        return Invalid;
    // A digit more in the whole part would make an amount the archive cannot hold to
    // the cent (Formats::kMaxAmount has 13 of them).
    return wholeDigits(input) <= kMaxWholeDigits ? Acceptable : Invalid;
}
