/*
 * Strips control characters from texts and line edits: guard() runs keepClean() after each user
 * edit, and keepClean() rewrites the box only if clean() changed something.
 */
#include "widgets/singleline.h"

#include <QLineEdit>

namespace SingleLine {

namespace {

bool isLineBreak(char16_t c)
{
    // U+2028 and U+2029 are separators, not control characters, by category, so clean() would let
    // them through if they were not named here.
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

} // namespace

QString clean(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // CR LF is one line break: the LF gives the blank
        if (isLineBreak(c) || c == u'\t')
            out += QLatin1Char(' ');
        else if (QChar::category(c) != QChar::Other_Control)
            out += text.at(i);
    }
    return out;
}

bool keepClean(QLineEdit &box)
{
    const QString text = box.text();
    const QString cleaned = clean(text);
    if (cleaned == text)
        return false;
    // Worked out before setText(), which moves the cursor: after "a", U+0001 it goes from 2 to 1.
    const int cursor = int(clean(text.left(box.cursorPosition())).size());
    box.setText(cleaned);
    box.setCursorPosition(cursor);
    return true;
}

void guard(QLineEdit &box)
{
    QObject::connect(&box, &QLineEdit::textEdited, &box, [&box] { keepClean(box); });
}

} // namespace SingleLine
