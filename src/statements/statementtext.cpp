/*
 * Turns the text of bank files into values and messages: amounts into signed cents, raw bytes into
 * strings, and strings into forms that can be stored, shown or compared. The functions keep no
 * state, so they can be called in any order. A refused amount goes from parseCents to
 * amountProblem with its tooLarge flag, which picks one of two messages. The problem functions for
 * limits and currencies answer with an empty string when there is nothing to report.
 */
#include "statementtext.h"

#include "formats/formats.h"
#include "store/win1252.h"

#include <QStringDecoder>

namespace StatementText {

// Peels off parentheses, then one sign, then the currency, and reads the remaining characters one
// by one. With ',' as decimal mark "1.234,5" gives whole "1234" and fraction "5", padded to "50",
// so 123450 cents. A refusal returns 0, which is also a valid amount, so callers must look at ok.
qint64 parseCents(QString text, QChar decimal, bool *ok, bool *tooLarge)
{
    *ok = false;
    if (tooLarge)
        *tooLarge = false;
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        // The sign flips what the parentheses set instead of replacing it, so "(-12,00)" comes out
        // positive.
        negative = negative != (text.front() == QLatin1Char('-'));
        text = text.mid(1).trimmed();
    } else if (text.endsWith(QLatin1Char('-')) || text.endsWith(QLatin1Char('+'))) {
        negative = negative != (text.back() == QLatin1Char('-'));
        text.chop(1);
        text = text.trimmed();
    }
    // A currency sign in front or behind is what a print of the amount shows.
    for (const QString &sign : {QStringLiteral("€"), QStringLiteral("EUR")}) {
        // The sign was taken off before this point, so it has to stand outside the currency: "-€
        // 12,50" is read, while "€ -12,50" still holds a minus here and is refused below.
        if (text.startsWith(sign))
            text = text.mid(sign.size()).trimmed();
        if (text.endsWith(sign))
            text = text.left(text.size() - sign.size()).trimmed();
    }
    if (text.isEmpty()) {
        *ok = !negative; // an empty cell is no amount, a lone sign is a bad one
        return 0;
    }
    const QChar thousands = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString whole;
    QString fraction;
    bool inFraction = false;
    int groupDigits = -1; // digits since the last thousands separator, -1 before any
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (inFraction) {
                fraction += c;
            } else {
                whole += c;
                if (groupDigits >= 0)
                    ++groupDigits;
            }
        } else if (c == decimal && !inFraction) {
            // A group closed by the decimal mark must have three digits: "1.23,00" stops here with
            // groupDigits at 2.
            if (groupDigits >= 0 && groupDigits != 3)
                return 0;
            inFraction = true;
        } else if (!inFraction && (c == thousands || c == QLatin1Char(' ') ||
                                   c == QLatin1Char('\'') || c == QChar(0x00A0))) {
            // A separator needs a digit before it, and a group that it closes must be three digits
            // long.
            if (whole.isEmpty() || (groupDigits >= 0 && groupDigits != 3))
                return 0;
            groupDigits = 0;
        } else {
            return 0;
        }
    }
    // An amount without decimals never meets the check at the decimal mark, so its last group is
    // checked here: "1.23" with ',' as decimal mark is refused rather than read as 123.
    if ((groupDigits >= 0 && groupDigits != 3 && !inFraction) || whole.isEmpty() ||
        fraction.size() > 2)
        return 0;
    // Leading zeros go first so that they do not count towards the length limit below.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    // Sixteen digits times 100 still fit in a qint64, seventeen might not. Longer numbers are
    // therefore never converted but replaced by a value just over the limit, which the next check
    // refuses.
    const qint64 cents = whole.size() > 16 ? Formats::kMaxCents + 1
                                           : whole.toLongLong() * 100 + fraction.toLongLong();
    if (cents > Formats::kMaxCents) {
        if (tooLarge)
            *tooLarge = true;
        return 0;
    }
    *ok = true;
    return negative ? -cents : cents;
}

QString amountProblem(const QString &text, bool tooLarge)
{
    // One cent over the limit serves only to obtain the message; the real amount is not known
    // here.
    if (tooLarge)
        return amountLimitProblem(Formats::kMaxCents + 1);
    return QStringLiteral("importo non leggibile: \"%1\"").arg(shortened(text.trimmed(), 60));
}

QString amountLimitProblem(qint64 cents)
{
    if (cents <= Formats::kMaxCents && cents >= -Formats::kMaxCents)
        return {};
    return QStringLiteral("importo oltre il massimo che l'archivio conserva al centesimo (%1)")
        .arg(Formats::money(double(Formats::kMaxCents) / 100.0));
}

QString currencyProblem(const QString &currency)
{
    const QString code = currency.trimmed().toUpper();
    if (code.isEmpty() || code == QLatin1String("EUR") || code == QStringLiteral("€"))
        return {};
    return QStringLiteral("movimento in %1: l'archivio tiene gli importi solo in euro")
        .arg(shortened(code, 12));
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() does its work when its result is converted to a QString, so hasError() means
    // something only after this line.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeGuessing(const QByteArray &bytes)
{
    // UTF-8 is tried first because accented Windows-1252 text seldom passes as UTF-8: "è" is the
    // single byte E8 there, which in UTF-8 must be followed by two continuation bytes.
    if (isValidUtf8(bytes)) {
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return Win1252::decode(bytes);
}

QString fitWin1252(const QString &text, QStringList *replaced)
{
    if (Win1252::canEncode(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        QString one = text.mid(i, 1);
        // A surrogate pair is taken as one character and the index skips its second half; split,
        // neither half could be normalised or named in the note.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one = text.mid(i++, 2);
        if (Win1252::canEncode(one)) {
            out += one;
            continue;
        }
        QString plain;
        // The compatibility decomposition splits "ő" into "o" and a combining accent, which is
        // dropped, and "ﬁ" into "f" and "i". A character with nothing encodable left adds nothing
        // to the result.
        for (const QChar c : one.normalized(QString::NormalizationForm_KD))
            if (c.category() != QChar::Mark_NonSpacing && Win1252::canEncode(QString(c)))
                plain += c;
        out += plain;
        const QString note =
            one + QStringLiteral(" → ") + (plain.isEmpty() ? QStringLiteral("(tolto)") : plain);
        if (replaced && !replaced->contains(note))
            replaced->append(note);
    }
    return out;
}

QString shortened(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    int cut = qMax(0, max - 1);
    // The cut must not fall inside a surrogate pair, so the text may end one unit earlier.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString matchForm(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Starting as if a blank had just been written keeps leading digits and punctuation from
    // producing one. "12 Rata 3 di 10" becomes "RATA DI ", and the final trim removes the last
    // blank.
    bool blank = true;
    for (const QChar c : text) {
        if (c.isLetter()) {
            out += c.toUpper();
            blank = false;
        } else if (!blank) {
            out += QLatin1Char(' ');
            blank = true;
        }
    }
    return out.trimmed();
}

} // namespace StatementText
