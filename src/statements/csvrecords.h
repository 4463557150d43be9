#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The records of a CSV text: fields split at the separator, a field in double
// quotes may hold separators, line breaks and doubled quotes (""). Lines that are
// empty are left out.
namespace CsvRecords {

struct Record
{
    QStringList fields;
    int line = 0;    // the line the record starts on, 1-based
    QString problem; // a quote left open up to the end of the text
};

QVector<Record> split(const QString &text, QChar separator);

} // namespace CsvRecords
