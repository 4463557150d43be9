#pragma once

#include "formats/money.h"

#include <QDate>
#include <QString>

// The program's own conventions for dates and money, independent of the system
// locale: dates "dd/MM/yyyy", amounts with two decimals, "." for thousands and ","
// for decimals, behind the currency symbol.
namespace Formats {

inline const QString kDate = QStringLiteral("dd/MM/yyyy");

// The largest amount, in cents: 9.000.000.000.000,00, what the exact money type holds
// and well within what the archive's DOUBLE PRECISION columns give back to the cent
// (every cent only below 2^52 cents). Every amount typed or read beyond it is
// refused, never stored a cent off.
inline constexpr qint64 kMaxCents = 900'000'000'000'000LL;
inline constexpr double kMaxAmount = 9'000'000'000'000.00;

QString date(const QDate &d);
// Accepts "dd/MM/yyyy" (and one-digit day or month); an invalid QDate otherwise.
QDate parseDate(const QString &text);

// Rounds to the cent the decimal amount a double stands for (1,005 and 2,675 round
// up, as typed), halves away from zero; a value that rounds to zero is +0, so it
// never shows a minus sign. number() and money() round the same way.
double roundCents(double value);
QString number(double value, int decimals = 2); // "1.234,50"
QString money(double value);                    // "€ 1.234,50", "-€ 1.234,50"
QString currencySymbol();
// Reads "1.234,50", "1234,5", "1234.5" and what money() writes; ok false (and 0) for
// anything else, such as points after the comma, misplaced thousands points or a
// text that ends in a separator ("12,"), or an amount beyond kMaxAmount.
double parseAmount(const QString &text, bool *ok);

// The same texts for the exact money type: number() and money() round to the places
// shown, halves away from zero; parseMoney() accepts what parseAmount() accepts,
// read digit by digit (beyond the sixth decimal, rounded), and refuses an amount
// of more than 9.000.000.000.000 (kMaxAmount).
QString number(Money value, int decimals = 2);
QString money(Money value);
// As an amount box shows an amount to be changed: "1234,5", "80", "-0,25" (to the
// cent, no thousands points, no trailing zero).
QString editableAmount(Money value);
Money parseMoney(const QString &text, bool *ok);

} // namespace Formats
