#pragma once

#include <QDate>
#include <QString>

// The program's own conventions for dates and money, independent of the system
// locale: dates "dd/MM/yyyy", amounts with two decimals, "." for thousands and ","
// for decimals, behind the currency symbol.
namespace Formats {

inline const QString kDate = QStringLiteral("dd/MM/yyyy");

QString date(const QDate &d);
// Accepts "dd/MM/yyyy" (and one-digit day or month); an invalid QDate otherwise.
QDate parseDate(const QString &text);

// Rounds to the cent; a value that rounds to zero never shows a minus sign.
double roundCents(double value);
QString number(double value, int decimals = 2); // "1.234,50"
QString money(double value);                    // "€ 1.234,50"
QString currencySymbol();
// Reads "1.234,50", "1234,5" or "1234.5"; ok false for anything else.
double parseAmount(const QString &text, bool *ok);

} // namespace Formats
