#pragma once

#include <QByteArray>
#include <QString>

// Archives hold texts as Windows-1252 bytes; Qt strings are Unicode. Every text
// crosses between the two here, and nowhere else.
namespace Win1252 {

// True when every character of the text has a Windows-1252 byte.
bool canEncode(const QString &text);
// The first character that has no Windows-1252 byte, or a null QChar.
QChar firstUnencodable(const QString &text);
// Throws EncodingError (with an Italian message naming the character) rather than
// ever storing a substitute such as "?".
QByteArray encode(const QString &text);
QString decode(const char *bytes, int length);
inline QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

} // namespace Win1252
