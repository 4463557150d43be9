#pragma once

#include <QRegularExpression>
#include <QValidator>

// What an amount box takes: only the characters it allows, and no more of them than
// the number needs room for. The limit counts the digits, the decimal separator and
// the sign; the whole part never has more digits than the archive holds to the cent
// (Formats::kMaxAmount); the points that group thousands ("1.234.567,89") are not counted, so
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

    // Digits of the whole part of `text`, before its decimal separator.
    static int wholeDigits(const QString &text);
    // The digits of the whole part of Formats::kMaxAmount.
    static constexpr int kMaxWholeDigits = 13;

    State validate(QString &input, int &pos) const override;

private:
    QRegularExpression m_characters;
    int m_limit;
};
