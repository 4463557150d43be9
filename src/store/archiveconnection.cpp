#include "store/archiveconnection.h"

#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/engineconfig.h"
#include "store/firebird.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

using namespace Firebird;

namespace {

IXpbBuilder *makeDpb(Fb::Status &st, const QString &user, const QString &password,
                     int connectTimeout = 0)
{
    IXpbBuilder *dpb = Fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    try {
        dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
        // With a connection character set, literals and parameters are WIN1252 too, so
        // UPPER folds accented letters the same way as in the columns.
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        if (connectTimeout > 0)
            dpb->insertInt(&st, isc_dpb_connect_timeout, connectTimeout);
    } catch (...) {
        dpb->dispose();
        throw;
    }
    return dpb;
}

// Every connection of the program. A failed call does not say which one it went
// through, so a lost server marks all of them; each finds out at its next start
// whether it is really gone.
std::set<ArchiveConnection *> &connections()
{
    static std::set<ArchiveConnection *> all;
    return all;
}

// The backup at close opens its copy on a thread of its own, while the window's
// thread may make or drop a connection.
std::mutex &connectionsMutex()
{
    static std::mutex m;
    return m;
}

// Why an encrypted archive file could not be opened with the key the keyring gave, in
// words, when the header tells; the engine's own text follows.
void explainEncryptedFailure(const QString &path, const DbError &engineError)
{
    if (ArchiveConnection::namesServer(path))
        return;
    const ArchiveEncryption::FileState file = ArchiveEncryption::fileState(path);
    if (!file.encrypted)
        return;
    QString why;
    if (!file.ours())
        why = QStringLiteral("L'archivio è cifrato con un modulo di cifratura che non è quello "
                             "di Taccuro (%1): Taccuro non lo può aprire.")
                  .arg(file.plugin);
    else if (!EngineConfig::cryptPluginAvailable())
        why = QStringLiteral("L'archivio è cifrato, ma il modulo di cifratura di Taccuro "
                             "(libtaccurocrypt.so) non è installato: senza di esso l'archivio "
                             "non si può aprire.");
    else if (!ArchiveKeyring::instance().wasAsked())
        why = QStringLiteral("L'archivio è cifrato con una chiave che Taccuro non sa ricavare "
                             "da una password.");
    else
        return;
    throw DbError(why + QStringLiteral("\n\n") + engineError.message());
}

std::atomic<bool> g_engineStuck{false};

// One attachment made on a thread of its own, so that the caller can stop waiting.
struct AttachAttempt
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    IAttachment *attachment = nullptr;
    std::exception_ptr error;
};

} // namespace

bool ArchiveConnection::engineStuck()
{
    return g_engineStuck;
}

ArchiveConnection::ArchiveConnection(QObject *parent) : QObject(parent)
{
    static const bool hooked = [] {
        Fb::setConnectionLostHook([] {
            const std::lock_guard<std::mutex> lock(connectionsMutex());
            for (ArchiveConnection *c : connections())
                c->markLost();
        });
        return true;
    }();
    Q_UNUSED(hooked);
    const std::lock_guard<std::mutex> lock(connectionsMutex());
    connections().insert(this);
}

bool ArchiveConnection::namesServer(const QString &path)
{
    const QString p = path.trimmed();
    // A protocol named in front: TCP (any address family), named pipes, shared memory
    // (another process on the same machine: a server all the same).
    static const QRegularExpression protocol(QStringLiteral("^(inet[46]?|wnet|xnet)://"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (protocol.match(p).hasMatch())
        return true;
    // A named pipe, "\\host\path" ("//host/path" is a local absolute path here).
    static const QRegularExpression pipe(QStringLiteral(R"(^\\\\[^\\/]+\\.)"));
    if (pipe.match(p).hasMatch())
        return true;
    // "host:path", "host/port:path", "[ipv6]:path", "[ipv6]/port:path": a host (and a
    // port or service) with no folder separator in it, then the colon. A colon after
    // a folder separator ("/srv/a:b/x") belongs to a local file name.
    static const QRegularExpression host(
        QStringLiteral(R"(^(\[[0-9A-Fa-f:.%\w]+\]|[^/\\:\[\]]+)(/[^/\\:]+)?:)"));
    return host.match(p).hasMatch();
}

ArchiveConnection::~ArchiveConnection()
{
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex());
        connections().erase(this);
    }
    try {
        disconnect();
    } catch (const DbError &) {
    }
}

void ArchiveConnection::prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/taccuro-firebird-%1").arg(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("FIREBIRD_LOCK", dir.toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
            qputenv("FIREBIRD_TMP", dir.toLocal8Bit());
    }
    EngineConfig::install();
}

void ArchiveConnection::connect(const QString &path, const QString &user, const QString &password)
{
    disconnect();
    prepareEnvironment();
    // An encrypted archive asks the keyring for its key while it is attached.
    ArchiveKeyring &keyring = ArchiveKeyring::instance();
    keyring.beginAttempt();
    try {
        m_attachment = namesServer(path)
                           ? attach(path, user, password, m_connectTimeout)
                           : attachWithin(path, user, password,
                                          std::max(m_connectTimeout, kEmbeddedOpenSeconds));
    } catch (const DbError &e) {
        keyring.explainFailure(e);
        explainEncryptedFailure(path, e);
        throw;
    }
    m_statements.clear();
    m_path = path;
    m_lost = false;
    m_changed = false;
}

IAttachment *ArchiveConnection::attach(const QString &path, const QString &user,
                                       const QString &password, int connectTimeout)
{
    return Fb::call([&](ThrowStatusWrapper *st) {
        Fb::Status s;
        IXpbBuilder *dpb = makeDpb(s, user, password, connectTimeout);
        IProvider *provider = Fb::master()->getDispatcher();
        IAttachment *att = nullptr;
        try {
            provider->setDbCryptCallback(st, &ArchiveKeyring::instance());
            att = provider->attachDatabase(st, path.toUtf8().constData(), dpb->getBufferLength(&s),
                                           dpb->getBuffer(&s));
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();
        return att;
    });
}

IAttachment *ArchiveConnection::attachWithin(const QString &path, const QString &user,
                                             const QString &password, int seconds)
{
    if (g_engineStuck)
        throw DbError(QStringLiteral("Il motore del database di questo programma è bloccato: "
                                     "chiudere Taccuro e avviarlo di nuovo."));
    // The engine waits without bound for a lock that a program ended in the middle of
    // its work may have left taken (its locks are not freed with the program): the
    // opening is given a bound, and the user an answer.
    auto attempt = std::make_shared<AttachAttempt>();
    std::thread([attempt, path, user, password] {
        IAttachment *att = nullptr;
        std::exception_ptr error;
        try {
            att = attach(path, user, password);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(attempt->mutex);
        if (attempt->abandoned) {
            lock.unlock();
            if (att) {
                try {
                    Fb::call([&](ThrowStatusWrapper *st) { att->detach(st); });
                } catch (const DbError &) {
                    att->release();
                }
            }
            return;
        }
        attempt->attachment = att;
        attempt->error = error;
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, std::chrono::seconds(seconds),
                                    [&] { return attempt->done; })) {
        attempt->abandoned = true;
        g_engineStuck = true;
        throw DbError(QStringLiteral("L'archivio non si apre: dopo %1 secondi il motore del "
                                     "database è ancora fermo in attesa di un blocco che un "
                                     "programma chiuso di colpo mentre lavorava sull'archivio "
                                     "(per esempio durante la cifratura) ha lasciato preso. "
                                     "Chiudere Taccuro e ogni altro programma che usa "
                                     "l'archivio, poi riaprirlo: il lavoro lasciato a metà "
                                     "riprende da sé.")
                          .arg(seconds));
    }
    if (attempt->error)
        std::rethrow_exception(attempt->error);
    return attempt->attachment;
}

bool ArchiveConnection::restore()
{
    if (!m_lost)
        return false;
    if (m_attachment) {
        try {
            Fb::call([&](ThrowStatusWrapper *st) { m_attachment->ping(st); });
            m_lost = false; // another connection was the one that failed
            return false;
        } catch (const DbError &) {
        }
    }
    if (!m_reconnect)
        throw ConnectionLostError(Fb::connectionLostText(m_path));
    m_reconnect();
    return true;
}

void ArchiveConnection::disconnect()
{
    if (!m_attachment)
        return;
    emit aboutToDisconnect();
    // Freed while their attachment stands; after a lost server, left without a call.
    m_statements.clear(!m_lost);
    IAttachment *att = m_attachment;
    m_attachment = nullptr;
    try {
        Fb::call([&](ThrowStatusWrapper *st) { att->detach(st); });
    } catch (const DbError &) {
        att->release();
        throw;
    }
}

void ArchiveConnection::abandonCall()
{
    if (!m_attachment)
        return;
    markLost();
    // Straight to the engine: the call under way holds the thread that the bounded
    // calls go through.
    constexpr int kCancelAbort = 4; // fb_cancel_abort: close the client's side at once
    Fb::Status status;
    try {
        m_attachment->cancelOperation(&status, kCancelAbort);
    } catch (const FbException &) {
        // Already closed: the call returns on its own.
    }
}

IAttachment *ArchiveConnection::attachment() const
{
    if (!m_attachment)
        throw DbError(QStringLiteral("Nessun archivio è collegato."));
    return m_attachment;
}

void ArchiveConnection::create(const QString &path, const QString &user, const QString &password)
{
    prepareEnvironment();
    Fb::call([&](ThrowStatusWrapper *st) {
        Fb::Status s;
        IXpbBuilder *dpb = makeDpb(s, user, password);
        IProvider *provider = Fb::master()->getDispatcher();
        try {
            dpb->insertInt(&s, isc_dpb_page_size, 8192);
            dpb->insertString(&s, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(&s, isc_dpb_sql_dialect, 3);
            IAttachment *att = provider->createDatabase(
                st, path.toUtf8().constData(), dpb->getBufferLength(&s), dpb->getBuffer(&s));
            try {
                att->detach(st); // releases the interface
            } catch (...) {
                att->release();
                throw;
            }
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();
    });
}
