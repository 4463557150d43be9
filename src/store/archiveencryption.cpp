/*
 * Reads and switches the encryption of an archive in two ways. fileState() looks at the raw header
 * bytes of a file without a connection, while state() asks the engine through the open attachment.
 * The start methods hand the engine one ALTER DATABASE statement through run() and return after
 * its commit, so the caller follows the page work with state() or blocks in waitUntilDone(). For
 * encryption the keyring must hold the key before that statement runs.
 */
#include "store/archiveencryption.h"

#include "crypto/archivekey.h"
#include "store/archiveconnection.h"
#include "store/archivekeyring.h"
#include "store/firebird.h"

#include <QFile>
#include <QThread>

#include <cstring>

using namespace Firebird;

namespace {

// The engine's header page (on-disk structure of ODS 12): page type 1 first, then the
// page size at 16, the flags at 42 and the crypt plugin's name at 88.
constexpr int kHeaderBytes = 120;
constexpr int kFlagsAt = 42;
constexpr int kPluginAt = 88;
// The name field ends at 88 + 32 = 120, so a full read of kHeaderBytes covers it.
constexpr int kPluginLength = 32;
constexpr quint16 kCryptProcess = 0x4;
constexpr quint16 kEncrypted = 0x40;

quint16 littleEndian16(const char *p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

} // namespace

bool ArchiveEncryption::FileState::ours() const
{
    return encrypted && plugin == QLatin1String(ArchiveKey::kCipherPlugin);
}

ArchiveEncryption::FileState ArchiveEncryption::fileState(const QString &path)
{
    FileState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    const QByteArray header = file.read(kHeaderBytes);
    // A file that is too short or starts with another page type keeps the defaults, with readable
    // false.
    if (header.size() < kHeaderBytes || header.at(0) != 1)
        return state;
    state.readable = true;
    const quint16 flags = littleEndian16(header.constData() + kFlagsAt);
    state.working = flags & kCryptProcess;
    // An unfinished pass counts as encrypted too: flags 0x0004 give working and encrypted, 0x0040
    // encrypted alone.
    state.encrypted = (flags & kEncrypted) || state.working;
    const char *name = header.constData() + kPluginAt;
    // The bounded length keeps a name that fills all 32 bytes, with no terminator, from running
    // on.
    state.plugin = QString::fromLatin1(name, int(qstrnlen(name, kPluginLength)));
    return state;
}

ArchiveEncryption::State ArchiveEncryption::state() const
{
    IAttachment *att = m_connection.attachment();
    return Fb::call([&](ThrowStatusWrapper *st) {
        State state;
        const unsigned char items[] = {fb_info_crypt_state, isc_info_end};
        unsigned char answer[64] = {};
        att->getInfo(st, sizeof items, items, sizeof answer, answer);
        if (answer[0] == fb_info_crypt_state) {
            // The answer is the item byte, a two-byte length, then the value: a length of 4 puts
            // the value in bytes 3 to 6.
            const int length = isc_portable_integer(answer + 1, 2);
            const ISC_INT64 value = isc_portable_integer(answer + 3, short(length));
            state.encrypted = value & fb_info_crypt_encrypted;
            state.working = value & fb_info_crypt_process;
        }
        if (!state.working)
            return state;
        // The monitoring tables keep their snapshot for a transaction: a fresh one
        // each time sees the engine's progress.
        Fb::Ref<ITransaction> tr(att->startTransaction(st, 0, nullptr));
        Fb::Ref<IResultSet> rows(
            att->openCursor(st, tr.get(), 0, "SELECT MON$CRYPT_PAGE, MON$PAGES FROM MON$DATABASE",
                            3, nullptr, nullptr, nullptr, nullptr, 0));
        Fb::Ref<IMessageMetadata> meta(rows->getMetadata(st));
        QByteArray row(int(meta->getMessageLength(st)), '\0');
        if (rows->fetchNext(st, row.data()) == IStatus::RESULT_OK) {
            ISC_INT64 page = 0;
            ISC_INT64 pages = 0;
            std::memcpy(&page, row.constData() + meta->getOffset(st, 0), sizeof page);
            std::memcpy(&pages, row.constData() + meta->getOffset(st, 1), sizeof pages);
            // Guards the division. Page 500 of 2000 gives 25, and the cap at 99 keeps 100 for an
            // archive with no work pending.
            if (pages > 0)
                state.percent =
                    int(qBound<ISC_INT64>(ISC_INT64(0), page * 100 / pages, ISC_INT64(99)));
        }
        // A successful close or commit releases the interface itself, so the Ref gives up its
        // pointer first. The cursor goes before its transaction.
        rows.take()->close(st);
        tr.take()->commit(st);
        return state;
    });
}

// Draws a new salt at each call, so the same password gives another key each time.
void ArchiveEncryption::startEncrypting(const QByteArray &win1252Password)
{
    const std::string password(win1252Password.constData(), size_t(win1252Password.size()));
    const ArchiveKey::Salt salt = ArchiveKey::randomSalt();
    ArchiveKey::Key key = ArchiveKey::derive(password, salt);
    startEncrypting(win1252Password, salt, key);
    ArchiveKey::wipe(key.data(), key.size());
}

void ArchiveEncryption::startEncrypting(const QByteArray &win1252Password,
                                        const ArchiveKey::Salt &salt, const ArchiveKey::Key &given)
{
    // A copy, because the caller's key is const and stays the caller's to wipe.
    ArchiveKey::Key key = given;
    const std::string name = ArchiveKey::makeName(salt, key);
    // The engine asks the keyring for the key while the statement commits.
    ArchiveKeyring &keyring = ArchiveKeyring::instance();
    keyring.usePassword(win1252Password);
    std::string held(key.begin(), key.end());
    keyring.remember(name, held);
    ArchiveKey::wipe(held.data(), held.size());
    ArchiveKey::wipe(key.data(), key.size());
    // The key's name, not the key, goes into the statement. The double quotes keep both names in
    // their exact case.
    run(QStringLiteral("ALTER DATABASE ENCRYPT WITH \"%1\" KEY \"%2\"")
            .arg(QLatin1String(ArchiveKey::kCipherPlugin), QString::fromLatin1(name)));
}

void ArchiveEncryption::startDecrypting()
{
    run(QStringLiteral("ALTER DATABASE DECRYPT"));
}

void ArchiveEncryption::waitUntilDone() const
{
    while (state().working)
        QThread::msleep(20);
}

void ArchiveEncryption::run(const QString &sql)
{
    IAttachment *att = m_connection.attachment();
    const QByteArray text = sql.toLatin1();
    Fb::call([&](ThrowStatusWrapper *st) {
        Fb::Ref<ITransaction> tr(att->startTransaction(st, 0, nullptr));
        // Length 0 makes the engine read up to the terminating null; 3 is the SQL dialect, in
        // which double quotes mark names and not strings.
        att->execute(st, tr.get(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        tr.take()->commit(st);
    });
}
