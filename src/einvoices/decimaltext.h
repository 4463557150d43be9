#pragma once

#include <QString>

#include <optional>

// Amounts of an electronic invoice as their decimal text ("1220.00", "-3.5",
// "0.12345678"), turned into integer cents without ever passing through a float.
namespace DecimalText {

// Cents of a text of digits with an optional minus and up to eight decimals after a
// point, halves rounded away from zero; nothing for anything else (a comma, blanks
// inside, an exponent, more than thirteen digits before the point).
std::optional<qint64> cents(const QString &text);

} // namespace DecimalText
