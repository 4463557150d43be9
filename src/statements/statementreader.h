#pragma once

#include "statements/statementmovement.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A reader of one statement format. The file's first bytes tell which reader takes
// it; read() then reads the whole file. A reader never throws: a file it cannot read
// as a whole comes back with an error, a movement it cannot read with its problem.
class StatementReader
{
public:
    StatementReader() = default;
    virtual ~StatementReader() = default;
    StatementReader(const StatementReader &) = delete;
    StatementReader &operator=(const StatementReader &) = delete;

    virtual QString format() const = 0;
    // True when the first bytes of the file (up to 4 KB) are of this format.
    virtual bool recognises(const QByteArray &head) const = 0;
    virtual StatementRead read(const QString &path) const = 0;

protected:
    // Opens `file` for read(); a file that does not open gives `r` the error the user
    // is shown.
    static bool openForReading(QFile &file, StatementRead &r)
    {
        if (file.open(QIODevice::ReadOnly))
            return true;
        r.error = QStringLiteral("Impossibile leggere il file: %1").arg(file.errorString());
        return false;
    }
};
