#include "store/safewrite.h"

#include <QSaveFile>

namespace {

// The file's error, or the words for a write cut short, which the file does not see
// as one; the file is dropped and the old one (if any) stays.
QString fail(QSaveFile &file)
{
    QString error = file.error() == QFileDevice::NoError
                        ? QStringLiteral("scrittura incompleta (disco pieno?)")
                        : file.errorString();
    file.cancelWriting();
    return error;
}

} // namespace

namespace SafeWrite {

QString open(QSaveFile &file, Access access)
{
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (access == Access::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    return {};
}

QString commit(QSaveFile &file)
{
    // What the buffer still holds must reach the file before it may replace the old
    // one; and the file must be as long as what was written (a full disk cuts a write
    // short without an error).
    const bool flushed = file.flush();
    if (!flushed || file.error() != QFileDevice::NoError || file.size() != file.pos())
        return fail(file);
    if (!file.commit())
        return file.errorString();
    return {};
}

QString writeFile(const QString &path, const QByteArray &bytes, Access access)
{
    QSaveFile file(path);
    if (QString error = open(file, access); !error.isEmpty())
        return error;
    if (file.write(bytes) != bytes.size())
        return fail(file);
    return commit(file);
}

} // namespace SafeWrite
