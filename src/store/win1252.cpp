#include "store/win1252.h"

#include "store/dberror.h"

namespace {

// Bytes 0x80..0x9F of Windows-1252; 0 marks the five bytes that have no character.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0)
        return c; // an unassigned byte read from an archive goes back unchanged
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c && c != 0)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Win1252 {

QChar firstUnencodable(const QString &text)
{
    for (QChar ch : text)
        if (byteFor(ch.unicode()) < 0)
            return ch;
    return QChar();
}

bool canEncode(const QString &text)
{
    return firstUnencodable(text).isNull();
}

QByteArray encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text[i].unicode());
        if (b < 0) {
            // A character beyond U+FFFF (an emoji, say) is two UTF-16 halves: name
            // both, since half of one shows as nothing the user could recognise.
            const qsizetype n =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                    ? 2
                    : 1;
            throw EncodingError(
                QStringLiteral("Il carattere \"%1\" non può essere memorizzato nell'archivio.")
                    .arg(text.mid(i, n)));
        }
        *p++ = char(b);
    }
    return out;
}

QString decode(const char *bytes, int length)
{
    QString out(length, Qt::Uninitialized);
    QChar *q = out.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // The five unassigned bytes map to their C1 control code points, so a
        // round trip still gives the same bytes back.
        q[i] = (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace Win1252
