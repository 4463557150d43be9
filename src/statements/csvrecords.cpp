/*
 * Walks the text once, character by character, keeping track of whether it is inside quotes, and
 * gathers fields into a record until a line break outside quotes ends it.
 */
#include "csvrecords.h"

namespace CsvRecords {

QVector<Record> split(const QString &text, QChar separator)
{
    QVector<Record> records;
    Record record;
    QString field;
    bool quoted = false; // inside a quoted part
    bool anyContent = false;
    int line = 1;
    record.line = 1;
    auto endField = [&] {
        record.fields << field;
        field.clear();
    };
    // A line of blanks alone is dropped, but separators alone or an empty pair of quotes count as
    // content.
    auto endRecord = [&] {
        endField();
        if (anyContent)
            records << record;
        record = Record();
        anyContent = false;
    };
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                // A CR LF pair inside quotes is kept as LF alone.
                if (c != QLatin1Char('\r') || i + 1 >= n || text[i + 1] != QLatin1Char('\n'))
                    field += c;
            }
            continue;
        }
        // A quote opens a quoted part only at the start of a field, so in 5" tubo it is plain
        // text.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
            anyContent = true;
        } else if (c == separator) {
            endField();
            anyContent = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            // Set after endRecord(), which resets the record and its line number.
            record.line = line;
        } else {
            field += c;
            if (!c.isSpace())
                anyContent = true;
        }
    }
    if (quoted)
        record.problem = QStringLiteral("virgolette aperte e mai chiuse fino alla fine del file");
    endRecord();
    return records;
}

} // namespace CsvRecords
