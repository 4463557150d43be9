/*
 * Names, finds and sorts the backup copies of an archive and keeps the verdict of each one's
 * check. The date and sequence number live in the file name, written by fileName() and read back
 * by parseName(), so the two must change together. The verdicts live in an INI file in the same
 * folder, with one group per copy file name. of() joins both sources, starting from the files
 * present, so a verdict without a file is never listed. record() and forget() change the INI file
 * under a StateLock.
 */
#include "backups/backupcopies.h"

#include "store/archivefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <numeric>

namespace {

QString stateFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".taccuro-copie.ini"));
}

// Two programs closing two archives into one folder write the file one at a time.
class StateLock final
{
public:
    explicit StateLock(const QString &folder)
        : m_lock(QDir(folder).filePath(QStringLiteral(".taccuro-copie.lock")))
    {
        // Times are in milliseconds: a lock older than 30 seconds may be taken over as abandoned,
        // and tryLock() waits up to 10 seconds. It can still fail, so callers must ask held()
        // before they write.
        m_lock.setStaleLockTime(30000);
        m_held = m_lock.tryLock(10000);
    }
    bool held() const { return m_held; }

private:
    // Its destructor releases the lock, so the lock lasts as long as the StateLock object.
    QLockFile m_lock;
    bool m_held = false;
};

// These words are stored in the state file: if one changes, copies recorded with the old word read
// back as Unknown. The wording for people is in stateText().
QString stateKey(BackupCopy::State state)
{
    switch (state) {
    case BackupCopy::State::Checked:
        return QStringLiteral("verificata");
    case BackupCopy::State::Failed:
        return QStringLiteral("fallita");
    case BackupCopy::State::Unknown:
        break;
    }
    return QString();
}

} // namespace

namespace BackupCopies {

QString archiveName(const QString &archivePath)
{
    QString name = QFileInfo(archivePath).fileName();
    if (name.endsWith(ArchiveFiles::extension(), Qt::CaseInsensitive))
        name.chop(ArchiveFiles::extension().size());
    return name;
}

QString fileName(const QString &archiveName, const QDateTime &when, int sequence)
{
    // "hh.mm", not "hh:mm": a colon would make the engine read a server's name in the
    // path of the copy, and restoring it would make an archive that cannot be opened.
    QString name =
        archiveName + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd hh.mm"));
    // The first copy of a minute carries no number; parseName() reads such a name back as sequence
    // 1.
    if (sequence > 1)
        name += QStringLiteral(" (%1)").arg(sequence);
    return name + ArchiveFiles::extension();
}

bool parseName(const QString &archiveName, const QString &copyFileName, QDateTime *when,
               int *sequence)
{
    // The archive name is escaped and the pattern anchored at both ends, so "Studio" does not
    // claim the copies of "Studio 2". For "Studio", the name "Studio 2024-03-05 18.30 (2).TCRDB"
    // gives 5 March 2024, 18:30 and sequence 2.
    const QRegularExpression pattern(
        QStringLiteral("^") + QRegularExpression::escape(archiveName) +
        QStringLiteral(R"( (\d{4}-\d{2}-\d{2} \d{2}\.\d{2})(?: \((\d{1,4})\))?(?i:\.tcrdb)$)"));
    const QRegularExpressionMatch m = pattern.match(copyFileName);
    if (!m.hasMatch())
        return false;
    const QDateTime at = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd hh.mm"));
    // The pattern checks digits, not the calendar: 2024-13-40 matches it and is turned away here.
    // The outputs are written only on success.
    if (!at.isValid())
        return false;
    *when = at;
    *sequence = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    return true;
}

QList<BackupCopy> of(const QString &folder, const QString &archivePath)
{
    const QString name = archiveName(archivePath);
    const QSettings states(stateFile(folder), QSettings::IniFormat);
    QList<BackupCopy> copies;
    QList<int> sequences;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        BackupCopy copy;
        int sequence = 1;
        // Passes over copies of other archives, the state file and anything else in the folder.
        if (!parseName(name, info.fileName(), &copy.when, &sequence))
            continue;
        copy.path = info.absoluteFilePath();
        copy.size = info.size();
        const QString state = states.value(info.fileName() + QStringLiteral("/stato")).toString();
        copy.state = state == stateKey(BackupCopy::State::Checked)  ? BackupCopy::State::Checked
                     : state == stateKey(BackupCopy::State::Failed) ? BackupCopy::State::Failed
                                                                    : BackupCopy::State::Unknown;
        copy.reason = states.value(info.fileName() + QStringLiteral("/motivo")).toString();
        copies << copy;
        sequences << sequence;
    }
    // Sorts indexes, because the sequence numbers are kept in a parallel list and not in
    // BackupCopy. Comparing them as numbers puts " (2)" before " (10)", which the order of the
    // names would reverse.
    QList<int> order(copies.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return copies[a].when != copies[b].when ? copies[a].when < copies[b].when
                                                : sequences[a] < sequences[b];
    });
    QList<BackupCopy> sorted;
    for (int i : order)
        sorted << copies[i];
    return sorted;
}

QString record(const QString &folder, const QString &copyFileName, BackupCopy::State state,
               const QString &reason)
{
    const StateLock lock(folder);
    if (!lock.held())
        return QStringLiteral("un altro programma tiene bloccato l'elenco delle copie");
    // Opened after the lock is taken, so it starts from what another program has just written.
    // Declared after the lock, it is also destroyed before the lock is released.
    QSettings states(stateFile(folder), QSettings::IniFormat);
    states.beginGroup(copyFileName);
    states.setValue(QStringLiteral("stato"), stateKey(state));
    // An earlier reason under the same name must not survive a check that now passes.
    if (reason.isEmpty())
        states.remove(QStringLiteral("motivo"));
    else
        states.setValue(QStringLiteral("motivo"), reason);
    states.endGroup();
    // Writes at once, still under the lock, so that status() can tell of a failure.
    states.sync();
    if (states.status() != QSettings::NoError)
        return QStringLiteral("non è stato possibile scrivere \"%1\"").arg(stateFile(folder));
    QFile::setPermissions(stateFile(folder), QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

void forget(const QString &folder, const QString &copyFileName)
{
    const StateLock lock(folder);
    // Giving up quietly does little harm: the leftover group names a file that no longer exists,
    // and record() overwrites it if the name is used again.
    if (!lock.held())
        return;
    QSettings states(stateFile(folder), QSettings::IniFormat);
    // Removing the group's name removes both the state and the reason stored under it.
    states.remove(copyFileName);
    states.sync();
}

QString stateText(BackupCopy::State state)
{
    switch (state) {
    case BackupCopy::State::Checked:
        return QStringLiteral("verificata");
    case BackupCopy::State::Failed:
        return QStringLiteral("verifica non riuscita");
    case BackupCopy::State::Unknown:
        break;
    }
    return QStringLiteral("non verificata");
}

} // namespace BackupCopies
