#pragma once

#include "statements/csvoptions.h"
#include "statements/statementreader.h"

// CSV statements, in the layout the options describe: each line after the heading
// one movement; a line whose date or amount does not read is a movement with its
// problem.
class CsvReader final : public StatementReader
{
public:
    explicit CsvReader(CsvOptions options) : m_options(std::move(options)) {}

    QString format() const override { return QStringLiteral("CSV"); }
    bool recognises(const QByteArray &head) const override;
    StatementRead read(const QString &path) const override;
    StatementRead readBytes(const QByteArray &bytes) const;

private:
    CsvOptions m_options;
};
