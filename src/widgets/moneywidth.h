#pragma once

class QFontMetrics;
class QString;

// How wide a column of amounts must be so that no amount in it is cut, found from
// the values' range rather than by measuring every cell.
namespace MoneyWidth {

// The width of a money text with every digit as wide as the font's widest digit, so
// that no text of as many digits or fewer can be wider.
int ofText(const QFontMetrics &fm, const QString &text);
// The widest money text (Formats::money) of any value between `low` and `high`:
// the texts of the two ends, the one farther from zero having the most digits.
int ofRange(const QFontMetrics &fm, double low, double high);

} // namespace MoneyWidth
