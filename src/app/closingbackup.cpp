/*
 * Backs up the open archive as the program closes. run() gathers the settings and row counts while
 * the connection is open, detaches the archive, then lets a worker thread copy and check it while
 * a local event loop keeps the progress window painted. Progress crosses threads as queued calls,
 * and the result is read only after the worker has ended. Each way out of run() has detached the
 * archive first.
 */
#include "app/closingbackup.h"

#include "app/backupprogressdialog.h"
#include "backups/archivebackup.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace {

void disconnectQuietly(TDM &dm)
{
    try {
        dm.Database->disconnect();
    } catch (const DbError &) {
        // Gone already: the file is free all the same.
    }
}

// The log gets the cause alone; the reassurance about the archive and the earlier copies is added
// just for the user.
void tellFailure(TDM &dm, const QString &archive, const QString &error)
{
    const QString cause =
        QStringLiteral("La copia di sicurezza dell'archivio \"%1\" non è riuscita: %2.")
            .arg(BackupCopies::archiveName(archive), error);
    ErrorLog(dm.programFolder()).append(archive, cause, {});
    dm.Notifica(cause + QStringLiteral("\n\nL'archivio non è stato toccato e le copie "
                                       "precedenti restano dove sono."));
}

} // namespace

ClosingBackup::Outcome ClosingBackup::run(TDM &dm, const Clock &clock)
{
    Outcome outcome;
    ArchiveConnection &db = *dm.Database;
    // A server archive is the server's to back up (gbak); other users may be writing
    // it while this program closes.
    if (!db.isConnected() || db.isOnServer() || !dm.settings().backupEnabled()) {
        disconnectQuietly(dm);
        return outcome;
    }
    const Settings &settings = dm.settings();
    ArchiveBackup::Request request;
    request.archive = db.path();
    request.folder = settings.backupFolder(dm.programFolder());
    request.makeFolder = !settings.backupFolderNamed();
    request.user = settings.adminUser();
    request.password = settings.adminPassword();
    // Read once, so that the day isDue() judges and the time given to the backup agree even across
    // midnight.
    request.now = clock ? clock() : QDateTime::currentDateTime();
    request.retention.daily = settings.backupsKept(QStringLiteral("Backup/Daily"));
    request.retention.weekly = settings.backupsKept(QStringLiteral("Backup/Weekly"));
    request.retention.monthly = settings.backupsKept(QStringLiteral("Backup/Monthly"));
    if (!ArchiveBackup::isDue(BackupCopies::of(request.folder, request.archive), db.changed(),
                              request.now.date())) {
        disconnectQuietly(dm);
        return outcome;
    }
    // From here on a failure is reported; the returns above leave the outcome at its defaults,
    // with no error.
    outcome.attempted = true;
    try {
        // Needs the connection, so it comes before the detaching.
        request.rows = ArchiveBackup::countRows(db);
    } catch (const DbError &e) {
        disconnectQuietly(dm);
        outcome.error = QStringLiteral("l'archivio non si legge (%1)").arg(e.message().trimmed());
        tellFailure(dm, request.archive, outcome.error);
        return outcome;
    }
    // The file is copied only once no attachment of this program holds it.
    disconnectQuietly(dm);

    BackupProgressDialog window(BackupCopies::archiveName(request.archive));
    window.show();
    // The last percentage posted. It starts at 0, so a first 0 posts nothing.
    std::atomic<int> percent{0};
    ArchiveBackup::Result result;
    QEventLoop loop;
    QPointer<BackupProgressDialog> shown(&window);
    QThread *worker = QThread::create([&] {
        result = ArchiveBackup::run(request, [&](qint64 done, qint64 total) {
            const int now = total > 0 ? int(done * 100 / total) : 0;
            // One call for each change of the whole number: with a total of 1,000,000, everything
            // from 10,000 to 19,999 is 1. Posting through `loop` runs the lambda in the window's
            // thread, as widgets require.
            if (now != percent.exchange(now))
                QMetaObject::invokeMethod(&loop, [shown, now] {
                    if (shown)
                        now >= 100 ? shown->setChecking() : shown->setPercent(now);
                });
            return true;
        });
    });
    // The signal comes from the worker's thread, so quit() is queued for the loop; even a worker
    // that ends before exec() starts still stops it.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The window's thread keeps painting and answering while the copy runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished() is emitted shortly before the thread really ends. Waiting makes the delete legal
    // and `result` complete, and keeps the locals captured by reference alive long enough.
    worker->wait();
    delete worker;
    window.hide();

    outcome.made = result.made;
    outcome.checked = result.checked;
    outcome.copy = result.copy;
    outcome.error = result.error;
    // The error text alone decides whether the user is told, whatever `made` and `checked` say.
    if (!result.error.isEmpty())
        tellFailure(dm, request.archive, result.error);
    return outcome;
}
