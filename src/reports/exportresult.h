#pragma once

#include <QString>

// How writing a report file ended. On failure `error` carries the error's own text
// and `message` the sentence for the user; the target is then as it was before.
struct ExportResult
{
    bool ok = true;
    bool cancelled = false; // the user stopped it; nothing written, nothing to say
    QString error;
    QString message;

    explicit operator bool() const { return ok; }
    static ExportResult failure(const QString &path, const QString &error);
    static ExportResult cancel();
};
