#include "store/archivefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An exclusive, non-blocking lock on a file. The embedded engine (and a Firebird
// server on this machine) keeps an flock() on every database file it has attached,
// so failing to get ours means an engine has the archive open; holding ours while
// we copy, move or delete keeps any engine from attaching the file meanwhile.
class FileLock final
{
public:
    enum class State { Held, Busy, Unreadable };

    explicit FileLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_state = State::Unreadable;
            return;
        }
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0)
            m_state = State::Held;
        else
            m_state = errno == EWOULDBLOCK ? State::Busy : State::Unreadable;
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock too
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    State state() const { return m_state; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    State m_state = State::Unreadable;
};

bool exists(const QString &path)
{
    // A dangling link is a name taken too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves `from` to `to` only when `to` is free, in one step of the file system.
ArchiveFiles::Outcome renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return ArchiveFiles::Outcome::Done;
    if (errno == EEXIST)
        return ArchiveFiles::Outcome::Exists;
    if (errno != EINVAL && errno != ENOSYS)
        return ArchiveFiles::Outcome::Failed;
    // A file system without the no-replace rename: a hard link refuses an existing
    // name as well.
    if (::link(src.constData(), dst.constData()) != 0)
        return errno == EEXIST ? ArchiveFiles::Outcome::Exists : ArchiveFiles::Outcome::Failed;
    ::unlink(src.constData());
    return ArchiveFiles::Outcome::Done;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies every byte of `from` into `to` and puts them on disk; errno tells a failure.
bool copyBytes(int from, int to, const ArchiveFiles::Progress &progress)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    struct stat st
    {
    };
    const qint64 total = ::fstat(from, &st) == 0 ? qint64(st.st_size) : -1;
    qint64 done = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return ::fsync(to) == 0; // on disk before it gets its name
        if (!writeAll(to, buffer.constData(), n))
            return false;
        done += n;
        if (progress && !progress(done, total)) {
            errno = ECANCELED;
            return false;
        }
    }
}

// Names as a desktop orders them: letters without regard to case, a run of digits by
// its value, so "Archivio 2" comes before "Archivio 10" whatever the locale.
int compareNames(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (const int c =
                QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
            c != 0)
            return c;
        ++i;
        ++j;
    }
    return (a.size() - i) < (b.size() - j) ? -1 : ((a.size() - i) > (b.size() - j) ? 1 : 0);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 le32(const QByteArray &bytes, int at)
{
    return quint32(le16(bytes, at)) | (quint32(le16(bytes, at + 2)) << 16);
}

// A file cut short (a copy that stopped half-way, a header alone) still starts with a
// good header page. What the file must hold is told by its page inventory pages:
// each covers the next pagesPerPip pages, the first is page 1, the later ones the
// last page of the range before theirs, and each counts the pages allocated from
// its range (pip_used, at byte 24 after the page header and two other counters).
// Every allocated page must be in the file, or the engine cannot open it.
bool holdsEveryAllocatedPage(QFile &f, quint16 pageSize)
{
    constexpr int kInventoryPage = 2;
    constexpr int kUsedAt = 24;
    constexpr int kBitsAt = 28;
    const qint64 pages = f.size() / pageSize;
    const qint64 pagesPerPip = qint64(pageSize - kBitsAt) * 8;
    for (qint64 sequence = 0;; ++sequence) {
        const qint64 pip = sequence == 0 ? 1 : sequence * pagesPerPip - 1;
        if (pip >= pages || !f.seek(pip * pageSize))
            return false;
        const QByteArray page = f.read(kBitsAt);
        if (page.size() < kBitsAt || quint8(page[0]) != kInventoryPage)
            return false;
        const qint64 used = le32(page, kUsedAt);
        if (used > pagesPerPip || sequence * pagesPerPip + used > pages)
            return false;
        if (used < pagesPerPip)
            return true; // the last range in use
    }
}

} // namespace

namespace ArchiveFiles {

QString extension()
{
    return QStringLiteral(".TCRDB");
}

QStringList archivesIn(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        if (info.isFile() && info.fileName().endsWith(extension(), Qt::CaseInsensitive))
            names << info.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = compareNames(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString nameProblem(const QString &name)
{
    const bool control = std::any_of(name.cbegin(), name.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    // The engine reads "host:path" in a name with a colon and would look for a
    // server: such an archive could be made but never opened.
    if (name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || control)
        return QStringLiteral("Attenzione! Il nome dell'archivio non può contenere \"/\", "
                              "\"\\\", \":\" o caratteri di controllo, né essere \".\" o "
                              "\"..\".");
    if (QFile::encodeName(name + extension()).size() > NAME_MAX)
        return QStringLiteral("Attenzione! Il nome dell'archivio è troppo lungo.");
    return QString();
}

bool inUse(const QString &path)
{
    return FileLock(path).state() == FileLock::State::Busy;
}

bool isFirebirdArchive(const QString &path)
{
    // The header page: page type 1 at byte 0, the page size at 16 and the on-disk
    // structure version at 18, marked as Firebird's by its top bit; Firebird 3
    // writes and opens version 12. The file holds whole pages.
    constexpr int kHeaderPage = 1;
    constexpr quint16 kFirebirdFlag = 0x8000;
    constexpr quint16 kOdsMajor = 12;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    if (head.size() < 64 || quint8(head[0]) != kHeaderPage)
        return false;
    const quint16 pageSize = le16(head, 16);
    const quint16 ods = le16(head, 18);
    const bool knownSize =
        pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    if (!knownSize || !(ods & kFirebirdFlag) || (ods & ~kFirebirdFlag) != kOdsMajor ||
        f.size() < pageSize || f.size() % pageSize != 0)
        return false;
    return holdsEveryAllocatedPage(f, pageSize);
}

QString exportName(const QDateTime &when, const QString &archiveFileName)
{
    QString name = archiveFileName;
    const int at = name.indexOf(extension()); // exact case, first one only
    if (at >= 0)
        name.remove(at, extension().size());
    QString time = QLocale::system().toString(when.time(), QLocale::LongFormat);
    // A time zone written "Europe/Rome" must not turn the name into a path, and the
    // colons of the time would make the engine read a server's name in it.
    time.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    time.replace(QLatin1Char(':'), QLatin1Char('.'));
    const QDate d = when.date();
    return QStringLiteral("%1-%2-%3 %4 %5")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(time, name);
}

Outcome copy(const QString &from, const QString &to, const Progress &progress, QString *error)
{
    const auto failed = [error](int code) {
        if (error)
            *error = errorText(code);
        return Outcome::Failed;
    };
    const FileLock source(from);
    if (source.state() == FileLock::State::Busy)
        return Outcome::InUse;
    if (source.state() != FileLock::State::Held)
        return failed(errno);
    if (exists(to))
        return Outcome::Exists;
    // Hidden and without the archive extension: the list never offers it, and a
    // failed copy removes it. Locked while written, so that removeStaleParts() tells
    // it from the remains of a copy whose program was killed.
    QTemporaryFile part(QFileInfo(to).absolutePath() + QStringLiteral("/.taccuro-XXXXXX.part"));
    errno = 0;
    if (!part.open())
        return failed(errno != 0 ? errno : EACCES);
    ::flock(int(part.handle()), LOCK_EX | LOCK_NB);
    if (!copyBytes(source.fd(), int(part.handle()), progress))
        return failed(errno);
    // A copy is the owner's only, whatever the source's mode (a template installed
    // readable by all, a backup from another machine).
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    part.close();
    const Outcome moved = renameNoReplace(part.fileName(), to);
    if (moved == Outcome::Done)
        part.setAutoRemove(false);
    else if (moved == Outcome::Failed)
        failed(errno);
    return moved;
}

void removeStaleParts(const QString &folder)
{
    const QFileInfoList parts = QDir(folder).entryInfoList(
        {QStringLiteral(".taccuro-*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : parts) {
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData()); // no copy holds it: its program is gone
        ::close(fd);
    }
}

QString errorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("il disco è pieno");
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case EROFS:
        return QStringLiteral("il disco è in sola lettura");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la cartella non esiste più");
    case EIO:
        return QStringLiteral("errore di lettura o scrittura del disco");
    case ECANCELED:
        return QStringLiteral("copia interrotta");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

Outcome rename(const QString &from, const QString &to)
{
    const FileLock source(from);
    if (source.state() == FileLock::State::Busy)
        return Outcome::InUse;
    if (source.state() != FileLock::State::Held)
        return Outcome::Failed;
    if (exists(to))
        return Outcome::Exists;
    return renameNoReplace(from, to);
}

Outcome remove(const QString &path)
{
    const FileLock lock(path);
    if (lock.state() == FileLock::State::Busy)
        return Outcome::InUse;
    if (lock.state() != FileLock::State::Held)
        return Outcome::Failed;
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? Outcome::Done : Outcome::Failed;
}

QString inUseMessage(const QString &path)
{
    return QStringLiteral("L'archivio \"%1\" è in uso da un programma: chiuderlo e riprovare.")
        .arg(QFileInfo(path).fileName());
}

} // namespace ArchiveFiles
