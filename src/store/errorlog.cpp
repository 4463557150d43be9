#include "store/errorlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Continuation lines are indented, so each entry starts at the line's first column.
QString indented(const QString &text)
{
    QString out = text.trimmed();
    out.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    return out;
}

} // namespace

ErrorLog::ErrorLog(const QString &programFolder)
    : m_fileName(QDir(programFolder).filePath(QStringLiteral("taccuro.log")))
{
}

void ErrorLog::append(const QString &archive, const QString &cause, const QString &engineText)
{
    const QByteArray entry = QStringLiteral("%1 archivio: %2\n    causa: %3\n    motore: %4\n")
                                 .arg(QDateTime::currentDateTime().toString(Qt::ISODate), archive,
                                      indented(cause), indented(engineText))
                                 .toUtf8();
    if (QFileInfo(m_fileName).size() + entry.size() > kLimitBytes) {
        QFile::remove(previousFileName());
        QFile::rename(m_fileName, previousFileName());
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Archive paths and the engine's texts are the owner's business only.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // One entry longer than the whole limit is cut rather than let the file grow.
    f.write(entry.left(int(kLimitBytes)));
}
