#pragma once

#include <QRegularExpression>
#include <QValidator>

// What an amount box takes: only the characters it allows, and no more of them than
// the number needs room for. The limit counts the digits, the decimal separator and
// the sign; the number is never beyond the largest amount the archive holds to the
// cent (Formats::kMaxAmount); the points that group thousands ("1.234.567,89") are not counted, so
// typing them never pushes the cents out of the box. Whether the text is an amount at
// all is the save's check (Formats::parseAmount), which names the box's text.
class AmountValidator final : public QValidator
{
    Q_OBJECT
public:
    // `characters`: a regular-expression class of the characters taken, such as
    // "0-9.,+-".
    AmountValidator(const QString &characters, int limit, QObject *parent = nullptr);

    int limit() const { return m_limit; }
    // How many characters the number in `text` needs: all of them but the points,
    // where the points can only group thousands (the text has a comma, or more than
    // one point). A lone point is the decimal separator and counts.
    static int neededLength(const QString &text);
    // The most characters a box needs for numbers within `limit`, points included.
    static int maxLengthFor(int limit) { return limit + limit / 3; }

    // The cents of the number in `text` as far as it is typed ("1.234,5" 123450), or
    // -1 when it has more digits than any amount the archive holds.
    static qint64 typedCents(const QString &text);

    State validate(QString &input, int &pos) const override;

private:
    QRegularExpression m_characters;
    int m_limit;
};
