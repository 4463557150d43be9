#pragma once

#include "statements/statementreader.h"

// QIF statements, as home-banking sites and personal finance programs export them:
// the records of the bank (and credit card) sections, each up to its "^": "D" the
// date, "T" or "U" the signed amount, "P" the payee, "M" the memo, "N" the number.
// Sections of other kinds (investments, categories, memorised entries) are skipped.
class QifReader final : public StatementReader
{
public:
    QString format() const override { return QStringLiteral("QIF"); }
    bool recognises(const QByteArray &head) const override;
    StatementRead read(const QString &path) const override;
    StatementRead readBytes(const QByteArray &bytes) const;
};
