#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One backup of an archive in the backup folder: "<archive name> yyyy-MM-dd hh.mm.TCRDB"
// (" (2)", " (3)"… before the extension when a copy of that minute exists already).
struct BackupCopy
{
    enum class State { Checked, Failed, Unknown };

    QString path;
    QDateTime when; // from its name
    qint64 size = 0;
    State state = State::Unknown;
    QString reason; // why its check failed
};

// The backups of an archive in a folder and what their checks found. The states are
// kept beside the copies (".taccuro-copie.ini" of the folder), so a folder moved to
// another disk keeps them; a copy the file does not name is of unknown state.
namespace BackupCopies {

// The archive's file name without its extension.
QString archiveName(const QString &archivePath);
// The file name of a copy made at `when`; `sequence` > 1 adds " (n)".
QString fileName(const QString &archiveName, const QDateTime &when, int sequence = 1);
// Reads the date and the sequence number out of the name of a copy of `archiveName`;
// false when `copyFileName` is no copy of that archive.
bool parseName(const QString &archiveName, const QString &copyFileName, QDateTime *when,
               int *sequence);
// The copies of the archive in `folder`, oldest first.
QList<BackupCopy> of(const QString &folder, const QString &archivePath);
// Notes what the check of a copy found. Returns the error text, empty on success.
QString record(const QString &folder, const QString &copyFileName, BackupCopy::State state,
               const QString &reason = {});
// Forgets a copy that was deleted.
void forget(const QString &folder, const QString &copyFileName);
// The state in words: "verificata", "verifica non riuscita", "non verificata".
QString stateText(BackupCopy::State state);

} // namespace BackupCopies
