/*
 * Turns a failed opening or reading of an archive into one Italian sentence by testing the path
 * from the outside in: server or local, folder, file, size, header page, write access, and last
 * whether another program holds it. cause() returns at the first test that fails, so each test can
 * count on those before it, and their order decides which answer the user gets.
 */
#include "app/archivediagnosis.h"

#include "store/archiveconnection.h"
#include "store/archivefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Little-endian whatever the host: the bytes 00 20 give 0x2000, which is 8192. The casts keep a
// byte of 0x80 or more from being sign-extended; `at + 1` must lie inside `b`.
quint16 le16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// Foreign also covers a file that cannot be opened. With 8192-byte pages, 40,000 bytes are
// Truncated (7,232 past the last whole page), and so are 24,576, just three pages.
enum class Header { Foreign, Truncated, Whole };

// The header page: page type 1 at byte 0, the page size at 16, the on-disk structure
// version at 18 with Firebird's top bit; the file holds whole pages.
Header readHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Header::Foreign;
    const QByteArray head = f.read(64);
    if (head.size() < 64 || quint8(head[0]) != 1)
        return Header::Foreign;
    const quint16 pageSize = le16(head, 16);
    const quint16 ods = le16(head, 18);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, 5000 & 4999 is not.
    // The lower bound also keeps zero out of the modulo below.
    const bool knownSize =
        pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    if (!knownSize || !(ods & 0x8000))
        return Header::Foreign;
    // A few pages at least: the header, the page inventory, the pointer pages of
    // the system tables.
    return f.size() % pageSize != 0 || f.size() < 4 * qint64(pageSize) ? Header::Truncated
                                                                       : Header::Whole;
}

// A failed statvfs() counts as writable, so cause() goes on to its next tests.
bool onReadOnlyMount(const QString &folder)
{
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

bool mayWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

namespace ArchiveDiagnosis {

QString cause(const QString &path, bool fromPercorso, bool connected)
{
    const QFileInfo file(path);
    // Asked first, because the local file tests mean nothing for a path on a server.
    if (ArchiveConnection::namesServer(path))
        return QStringLiteral("Il server Firebird indicato nel percorso dell'archivio non ha "
                              "risposto o ha rifiutato la richiesta.");
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!QFileInfo(file.absolutePath()).isDir()) {
        return fromPercorso
                   ? QStringLiteral("La cartella \"%1\", indicata nella prima riga di "
                                    "\"percorso.txt\", non esiste o non è raggiungibile.")
                         .arg(folder)
                   : QStringLiteral("La cartella \"%1\" dell'archivio non esiste.").arg(folder);
    }
    if (!file.exists())
        return QStringLiteral("Il file dell'archivio non esiste.");
    if (!file.isFile())
        return QStringLiteral("Il percorso dell'archivio non è un file.");
    if (!file.isReadable())
        return QStringLiteral("Non si ha il permesso di leggere il file dell'archivio.");
    // Must precede the header test, which would call an empty file Foreign.
    if (file.size() == 0)
        return QStringLiteral("Il file dell'archivio è vuoto.");
    switch (readHeader(path)) {
    case Header::Foreign:
        return QStringLiteral("Il file non è un archivio di Taccuro, o è danneggiato fin "
                              "dall'inizio.");
    case Header::Truncated:
        return QStringLiteral("Il file dell'archivio è incompleto (troncato), forse per una "
                              "copia o un salvataggio interrotti.");
    case Header::Whole:
        break;
    }
    // Ahead of mayWrite(): access() refuses writing on a read-only mount too, and the user would
    // be told of a missing permission instead.
    if (onReadOnlyMount(file.absolutePath()))
        return QStringLiteral("Il disco o la cartella condivisa che contiene l'archivio è in "
                              "sola lettura.");
    if (!mayWrite(path))
        return QStringLiteral("Non si ha il permesso di scrivere nel file dell'archivio.");
    if (!mayWrite(file.absolutePath()))
        return QStringLiteral("Non si ha il permesso di scrivere nella cartella \"%1\" "
                              "dell'archivio.")
            .arg(folder);
    if (!connected && ArchiveFiles::inUse(path))
        return QStringLiteral("L'archivio è aperto da un altro programma: chiuderlo e "
                              "riprovare.");
    return QStringLiteral("Il motore del database ha segnalato un errore nell'archivio.");
}

} // namespace ArchiveDiagnosis
