#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// Readable Qt values in GoogleTest's failure messages (they would otherwise print
// as byte dumps). Found by argument-dependent lookup, so every test includes this
// through the fixture.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
// And in the texts added to a failed check with "<<".
inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isNull() ? std::string("NULL") : value.toString().toStdString());
}
