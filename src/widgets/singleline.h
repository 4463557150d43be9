#pragma once

#include <QString>

class QLineEdit;

// A single-line box holds no control characters: a pasted or dropped text has its
// line breaks and tabs turned into blanks and every other control character dropped,
// so that no stored name or description carries what a file or a report cannot show.
// The application guards every line edit of the program (GuardedApplication); the
// field bindings clean what they store whatever the order of the box's signals.
namespace SingleLine {

// "Riga1\r\nRiga2\tx\x01" -> "Riga1 Riga2 x": a line break (CR LF counts as one) or a
// tab is a blank, any other control character goes.
QString clean(const QString &text);
// Cleans the box's text in place, the cursor kept after what it followed; true when
// something changed.
bool keepClean(QLineEdit &box);
// Cleans the box's text after each change by the user (typing, paste, drop).
void guard(QLineEdit &box);

} // namespace SingleLine
