/*
 * Refuses an edit outright when it brings in a character outside the class or makes the number too
 * long.
 */
#include "widgets/amountvalidator.h"

AmountValidator::AmountValidator(const QString &characters, int limit, QObject *parent)
    : QValidator(parent),
      m_characters(QRegularExpression::anchoredPattern(QStringLiteral("[%1]*").arg(characters))),
      m_limit(limit)
{
}

int AmountValidator::neededLength(const QString &text)
{
    const auto points = int(text.count(QLatin1Char('.')));
    // "1.234,56" has 8 characters and needs 7; "1.234", with one point and no comma, needs all 5.
    const bool grouping = text.contains(QLatin1Char(',')) || points > 1;
    return int(text.size()) - (grouping ? points : 0);
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    if (!m_characters.match(input).hasMatch())
        return Invalid;
    return neededLength(input) <= m_limit ? Acceptable : Invalid;
}
