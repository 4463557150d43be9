/*
 * Makes a backup of a detached archive file, proves it by opening it, and then thins out the older
 * copies. run() drives the steps in a fixed order: folder, copy under a free name, check(),
 * recording the verdict, pruning. Each failure returns early, so pruning is reached only with a
 * new copy that passed its check and was recorded as such. check() counts the copy's rows with
 * countRows() and compares them with the counts the caller supplies in the request.
 */
#include "backups/archivebackup.h"

#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ArchiveBackup {

RowCounts countRows(ArchiveConnection &db)
{
    // One read-only snapshot: every count is of the same moment.
    Transaction tr(db, {QStringLiteral("read"), QStringLiteral("concurrency")},
                   QStringLiteral("TSCopia"));
    QStringList tables;
    {
        // TRIM drops the blanks that pad system names, which would otherwise end up inside the
        // quoted name below. Views and system tables are left out. The inner block ends this query
        // before the counting starts.
        Query list(tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                                      "RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE IN (0, 3) "
                                      "ORDER BY 1"));
        list.execute();
        while (list.next())
            tables << list.value(0).toString();
    }
    RowCounts rows;
    for (const QString &table : tables) {
        QString quoted = table;
        // Names are quoted to keep their exact case and characters, and a quote inside one is
        // doubled: A"B becomes "A""B".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        rows.insert(table,
                    Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted))
                        .toLongLong());
    }
    tr.commit();
    return rows;
}

// A copy of today that failed its check or was never checked does not count, so the backup stays
// due. With no copies at all it is due as well.
bool isDue(const QList<BackupCopy> &copies, bool changed, const QDate &today)
{
    if (changed)
        return true;
    return std::none_of(copies.cbegin(), copies.cend(), [&today](const BackupCopy &c) {
        return c.state == BackupCopy::State::Checked && c.when.date() == today;
    });
}

QString check(const QString &copy, const QString &user, const QString &password,
              const RowCounts &rows)
{
    // The file itself is examined before the engine is asked to open it.
    if (!ArchiveFiles::isFirebirdArchive(copy))
        return QStringLiteral("la copia non è un archivio completo");
    try {
        ArchiveConnection db;
        db.connect(copy, user, password);
        const RowCounts found = countRows(db);
        // Detached before the comparison, so that no return below leaves the copy attached.
        db.disconnect();
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // A count is never negative, so -1 marks a missing table and keeps it apart from an
            // empty one, which gives 0.
            const qint64 there = found.value(it.key(), -1);
            if (there < 0)
                return QStringLiteral("nella copia manca la tabella %1").arg(it.key());
            if (there != it.value())
                return QStringLiteral("la tabella %1 ha %2 righe nella copia e %3 nell'archivio")
                    .arg(it.key())
                    .arg(there)
                    .arg(it.value());
        }
        // Every table of the archive has been found by now, so a different number means that the
        // copy has tables the archive lacks.
        if (found.size() != rows.size())
            return QStringLiteral("la copia non ha le stesse tabelle dell'archivio");
    } catch (const DbError &e) {
        return QStringLiteral("la copia non si apre: %1").arg(e.message().trimmed());
    }
    return {};
}

Result run(const Request &request, const ArchiveFiles::Progress &progress)
{
    Result result;
    const QString folder = request.folder;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        // A folder the settings name (a second disk, a share) is never made: missing,
        // it is a disk not plugged in, and a copy made in its place would land on the
        // wrong disk.
        if (!request.makeFolder || folderInfo.exists() || !QDir().mkpath(folder)) {
            result.error =
                QStringLiteral("la cartella delle copie \"%1\" non esiste o non è raggiungibile")
                    .arg(QDir::toNativeSeparators(folder));
            return result;
        }
        // Reached just for a folder created a moment ago: it is closed to other users, while a
        // folder that existed keeps its permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ArchiveFiles::removeStaleParts(folder);

    const QString name = BackupCopies::archiveName(request.archive);
    QString target;
    // Starts as Exists so that the loop runs at least once. It goes on while the name is taken,
    // and if all 99 are, the value is still Exists and the switch reports it.
    ArchiveFiles::Outcome outcome = ArchiveFiles::Outcome::Exists;
    QString why;
    // Two copies in one minute (or a clock set back onto a name taken) get " (2)"…
    for (int sequence = 1; sequence <= 99 && outcome == ArchiveFiles::Outcome::Exists; ++sequence) {
        target = QDir(folder).filePath(BackupCopies::fileName(name, request.now, sequence));
        outcome = ArchiveFiles::copy(request.archive, target, progress, &why);
    }
    switch (outcome) {
    case ArchiveFiles::Outcome::Done:
        break;
    case ArchiveFiles::Outcome::InUse:
        result.error = QStringLiteral("l'archivio è ancora in uso da un programma");
        return result;
    case ArchiveFiles::Outcome::Exists:
        result.error = QStringLiteral("troppe copie con lo stesso nome nella cartella");
        return result;
    case ArchiveFiles::Outcome::Failed:
        result.error = why.isEmpty() ? QStringLiteral("la copia non è riuscita") : why;
        return result;
    }
    // Set before the check: a copy that then fails it stays in the folder, so the caller can see
    // made without checked.
    result.made = true;
    result.copy = target;

    const QString problem = check(target, request.user, request.password, request.rows);
    result.checked = problem.isEmpty();
    const QString copyName = QFileInfo(target).fileName();
    // A failed check is recorded too, with its reason, so that later listings show it. If the
    // recording also fails, the error of the check is the one reported.
    const QString recorded = BackupCopies::record(
        folder, copyName, result.checked ? BackupCopy::State::Checked : BackupCopy::State::Failed,
        problem);
    if (!result.checked) {
        result.error = QStringLiteral("la verifica della copia non è riuscita: %1").arg(problem);
        return result; // nothing is pruned after a copy that is not whole
    }
    if (!recorded.isEmpty()) {
        // Without its mark the copy would not count as checked: prune nothing.
        result.error = recorded;
        return result;
    }

    // Listed after the recording, so the new copy already appears as Checked when the retention
    // rules look at it.
    const QList<BackupCopy> copies = BackupCopies::of(folder, request.archive);
    QList<BackupRetention::Copy> dates;
    // Position of the new copy in the list, or -1 if it is not found there; toDelete() is told
    // which one was just made.
    int made = -1;
    for (const BackupCopy &c : copies) {
        if (c.path == QFileInfo(target).absoluteFilePath())
            made = int(dates.size());
        // `dates` must stay parallel to `copies`, one entry for each in the same order, because
        // the indexes that toDelete() returns are used on `copies`.
        dates << BackupRetention::Copy{
            c.when, c.state == BackupCopy::State::Checked  ? BackupRetention::Copy::State::Checked
                    : c.state == BackupCopy::State::Failed ? BackupRetention::Copy::State::Failed
                                                           : BackupRetention::Copy::State::Unknown};
    }
    for (int i : request.retention.toDelete(dates, request.now, made)) {
        // The recorded state is dropped only once the file is really gone. A copy that cannot be
        // deleted keeps its state and is not reported as removed; the backup still counts as
        // successful.
        if (QFile::remove(copies[i].path)) {
            BackupCopies::forget(folder, QFileInfo(copies[i].path).fileName());
            result.removed << copies[i].path;
        }
    }
    return result;
}

} // namespace ArchiveBackup
