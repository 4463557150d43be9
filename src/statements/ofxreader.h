#pragma once

#include "statements/statementreader.h"

// OFX statements, 1.x (SGML) and 2.x (XML), read by libofx: the bank transactions
// of every statement in the file.
class OfxReader final : public StatementReader
{
public:
    QString format() const override { return QStringLiteral("OFX"); }
    bool recognises(const QByteArray &head) const override;
    StatementRead read(const QString &path) const override;
};
