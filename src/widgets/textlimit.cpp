/*
 * Cuts typed text back to the larger of the limit and the earlier length.
 */
#include "widgets/textlimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void trimTypedExcess(QPlainTextEdit &box, const QString &before, int limit)
{
    const QString text = box.toPlainText();
    const int allowed = qMax(limit, int(before.size()));
    if (text == before || text.size() <= allowed)
        return;
    const int excess = int(text.size()) - allowed;
    QTextCursor c = box.textCursor();
    int end = c.position();
    // With limit 10, 8 characters before, 13 now and the cursor at 9, the excess is 3 and
    // characters 6 to 8 go.
    int start = end - excess;
    if (start < 0) {
        start = allowed;
        end = int(text.size());
    }
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    box.setTextCursor(c);
}
