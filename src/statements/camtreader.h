#pragma once

#include "statements/statementreader.h"

// ISO 20022 bank-to-customer statements (camt.053): every entry of every statement
// of the file, read as a stream so that a large file is never held as a tree.
class CamtReader final : public StatementReader
{
public:
    QString format() const override { return QStringLiteral("CAMT.053"); }
    bool recognises(const QByteArray &head) const override;
    StatementRead read(const QString &path) const override;
};
