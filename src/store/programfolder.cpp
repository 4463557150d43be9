/*
 * Finds the program folder and fills it for a new installation. setUp creates the directories
 * first, then the settings, then the template through buildTemplate, and last the first archive as
 * a copy of that template. The order matters: the archive files need the directories, and the copy
 * needs the template. A template or first archive already there is kept, so setUp can run again on
 * a folder in use.
 */
#include "store/programfolder.h"

#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Archives and the template are their owner's only, like every file of the folder
// that holds the user's data.
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// Splits the embedded script into statements. A statement ends only where a line ends with a
// semicolon, so text after the last one is dropped, and a remark behind a semicolon would join its
// statement to the next.
QStringList scriptStatements()
{
    QFile f(QStringLiteral(":/sql/template.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Lo schema dell'archivio modello non è disponibile."));
    QStringList statements;
    QString current;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char(' ');
        if (line.endsWith(QLatin1Char(';'))) {
            // Removes the semicolon and the blank added after it.
            current.chop(2);
            statements << current;
            current.clear();
        }
    }
    return statements;
}

} // namespace

namespace ProgramFolder {

QString resolve(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--home"));
    // "--home" as the last argument has no folder after it and is passed over.
    if (at >= 0 && at + 1 < arguments.size())
        return QDir(arguments[at + 1]).absolutePath();
    const QString env = qEnvironmentVariable("TACCURO_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo db(exeDir + QStringLiteral("/Database"));
    if (db.isDir() && db.isWritable())
        return exeDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Taccuro");
}

QString templatePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Database/TACCURO.FDB"));
}

QString archivesFolder(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Database/Archivi")) + QLatin1Char('/');
}

void buildTemplate(const QString &path, const QString &user, const QString &password)
{
    // Built under a temporary name and renamed at the end, so an interrupted set-up
    // never leaves a half-made template behind.
    const QString building = path + QStringLiteral(".new");
    // A build that failed midway can leave its ".new" file behind; it is cleared before the next
    // attempt.
    QFile::remove(building);
    ArchiveConnection::create(building, user, password);
    {
        ArchiveConnection db;
        db.connect(building, user, password);
        Transaction tr(db, {}, QStringLiteral("template"));
        for (const QString &sql : scriptStatements()) {
            Query::run(tr, sql);
            if (sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
                tr.commit(); // a table must be committed before rows go into it
        }
        tr.commit();
        db.disconnect();
    }
    // The block above has ended the connection by now. QFile::rename does not replace an existing
    // file, so a template already at the path stays and the call throws.
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        throw DbError(QStringLiteral("Impossibile creare l'archivio modello %1.").arg(path));
    }
    QFile::setPermissions(path, kPrivateFile);
}

void setUp(const QString &folder, const QString &user, const QString &password)
{
    if (!QDir().mkpath(archivesFolder(folder)))
        throw DbError(
            QStringLiteral("Impossibile creare la cartella %1.").arg(archivesFolder(folder)));
    Settings(folder).writeDefaults();
    const QString tmpl = templatePath(folder);
    if (!QFile::exists(tmpl))
        buildTemplate(tmpl, user, password);
    const QString first = archivesFolder(folder) + QStringLiteral("Archivio 1.TCRDB");
    if (!QFile::exists(first) && !QFile::copy(tmpl, first))
        throw DbError(QStringLiteral("Impossibile creare l'archivio %1.").arg(first));
    // Applied on every run, so an archive that was there before gets the owner-only permissions
    // too.
    QFile::setPermissions(first, kPrivateFile);
}

} // namespace ProgramFolder
