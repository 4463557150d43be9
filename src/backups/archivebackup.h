#pragma once

#include "backups/backupcopies.h"
#include "backups/backupretention.h"
#include "store/archivefiles.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

class ArchiveConnection;

// The backup of an embedded archive when it is closed: a copy of the file into the
// backup folder (never while an engine holds it), opened again and checked against
// what the archive held, and only then the older copies pruned. No widgets: the
// program runs it off its window's thread while a window says that it works.
namespace ArchiveBackup {

// The row count of every table of the archive, read in one snapshot.
using RowCounts = QMap<QString, qint64>;
RowCounts countRows(ArchiveConnection &db);

struct Request
{
    QString archive; // the archive file, detached
    QString folder;
    bool makeFolder = true; // the program's own folder; one the settings name must exist
    QString user;           // of the engine, to open the copy
    QString password;
    QDateTime now;
    BackupRetention retention;
    RowCounts rows; // the archive's, read before it was detached
};

struct Result
{
    bool made = false;    // a copy is in the folder under its final name
    bool checked = false; // and its check found it whole
    QString copy;         // its path
    QString error;        // what went wrong, in Italian; empty when all went well
    QStringList removed;  // the older copies pruned
};

// Whether the close of an archive makes a backup: after a change, or once a day when
// nothing changed (no checked copy dated `today` yet).
bool isDue(const QList<BackupCopy> &copies, bool changed, const QDate &today);

// Copies, checks, records the check and prunes. `progress` hears of the copy.
Result run(const Request &request, const ArchiveFiles::Progress &progress = {});

// Opens the copy and compares its row counts with `rows`; the reason it fails, or
// empty when it is whole.
QString check(const QString &copy, const QString &user, const QString &password,
              const RowCounts &rows);

} // namespace ArchiveBackup
