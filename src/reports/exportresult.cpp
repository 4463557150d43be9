/*
 * Builds the two unsuccessful outcomes of an export, a failure with its message and a cancellation
 * with none.
 */
#include "reports/exportresult.h"

#include <QDir>

ExportResult ExportResult::failure(const QString &path, const QString &error)
{
    ExportResult r;
    r.ok = false;
    r.error = error;
    // One arg() call fills both places, so a "%2" inside the path stays as it is.
    r.message = QStringLiteral("Impossibile scrivere il file \"%1\":\n%2")
                    .arg(QDir::toNativeSeparators(path), error);
    return r;
}

ExportResult ExportResult::cancel()
{
    ExportResult r;
    r.ok = false;
    r.cancelled = true;
    return r;
}
