#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The file work of the archive manager: which files are archives, which names are
// safe, and copies, moves and deletions that never overwrite a file, never leave a
// half-written archive behind and never touch an archive an engine has open.
namespace ArchiveFiles {

// The archive file extension, as new archives get it; any letter case is listed.
QString extension();

// The archive files of a folder (files only, extension in any case), by name as a
// desktop sorts them: without regard to case, numbers by value.
QStringList archivesIn(const QString &folder);

// Why a typed archive name cannot become a file name of the folder, or empty when
// it can: it must stay one name inside the folder (no "/" or "\", not "." or ".."),
// hold no ":" (the engine would take what comes before it for a server) and no
// control character, and fit the file system's name length.
QString nameProblem(const QString &name);

// True while a Firebird engine (of this program or of another) has the file open.
// The engine holds a lock on every database file it has attached.
bool inUse(const QString &path);

// True when the file starts with the header page of a Firebird database of the
// on-disk structure this engine opens and holds every page its page inventory says
// is allocated (a file cut short is no archive).
bool isFirebirdArchive(const QString &path);

// The backup name offered for an archive: "day-month-year time name", day and month
// without leading zeros, the time in the long format of the system with "." for its
// ":", the name without its first ".TCRDB".
QString exportName(const QDateTime &when, const QString &archiveFileName);

enum class Outcome {
    Done,
    Exists, // the target exists; nothing was written
    InUse,  // an engine has the source open; nothing was written
    Failed, // a read, write or rename failed; nothing is left at the target
};

// Told how many bytes of how many are copied, now and then during a copy; returns
// false to stop the copy there (nothing is left at the target then).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies `from` to `to` through a hidden temporary file of the target's folder
// (".taccuro-XXXXXX.part", locked while it is written), renamed to `to` only once it
// is complete and on disk. The source stays locked against the engine for the whole
// copy. When it fails, `error` (if given) gets the reason in words.
Outcome copy(const QString &from, const QString &to, const Progress &progress = {},
             QString *error = nullptr);

// Removes the temporary files that copies into `folder` left behind when their
// program was killed; a copy still under way holds a lock on its file and keeps it.
void removeStaleParts(const QString &folder);

// The reason of a failed file operation (an errno value) in words.
QString errorText(int error);
// Gives the file a new name; never replaces a file.
Outcome rename(const QString &from, const QString &to);
Outcome remove(const QString &path);

// The message that says an archive is in use.
QString inUseMessage(const QString &path);

} // namespace ArchiveFiles
