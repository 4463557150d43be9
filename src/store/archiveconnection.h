#pragma once

#include "store/statementcache.h"

#include <QObject>
#include <QString>

#include <functional>

namespace Firebird {
class IAttachment;
}

// The connection to one archive. A path naming no host ("/x/Archivio 1.TCRDB") is
// opened by the embedded engine; "host:/x/file" goes to a Firebird server.
class ArchiveConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveConnection)
public:
    explicit ArchiveConnection(QObject *parent = nullptr);
    ~ArchiveConnection() override;

    // Before the first attachment: the embedded engine keeps its lock files in a
    // folder that must belong to the running user.
    static void prepareEnvironment();

    // An encrypted archive takes its key from ArchiveKeyring; one it cannot open for
    // want of the right password throws ArchiveKeyError, having written nothing.
    void connect(const QString &path, const QString &user, const QString &password);
    void disconnect();
    bool isConnected() const { return m_attachment != nullptr; }
    QString path() const { return m_path; }
    // True when the archive is on a Firebird server, where other programs may write it
    // while it is open. An embedded archive is locked to this program while open.
    bool isOnServer() const { return namesServer(m_path); }
    // Whether the engine opens a path through a server: every form it reads as one
    // ("host:/folder/file", "host/3051:/folder/file", "[::1]:/file", "inet://host/file",
    // "inet4://", "inet6://", "wnet://", "xnet://", "\\host\file").
    static bool namesServer(const QString &path);
    // How long an attachment to a server waits for it to answer; 0 is the engine's own.
    // The embedded engine gets as long, and at least kEmbeddedOpenSeconds, to attach.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    static constexpr int kEmbeddedOpenSeconds = 10;
    // True once an attachment never came back from the embedded engine: a lock of the
    // engine was left taken (by a program that ended in the middle of its work) and
    // the engine of this process cannot be used nor shut down; the program tells the
    // user and ends at once.
    static bool engineStuck();
    Firebird::IAttachment *attachment() const;
    // The statements prepared on the present attachment (emptied when it goes).
    StatementCache &statements() { return m_statements; }

    // Whether a transaction that wrote to the archive was committed since it was
    // connected (the backup at close looks at it).
    bool changed() const { return m_changed; }
    void noteChange() { m_changed = true; }

    // The server could not be reached in the middle of the work: the next transaction
    // to start first connects again, through the function the owner gave (which
    // throws when the server still does not answer).
    // Only on a server: an embedded archive whose attachment another program shut is
    // not opened behind the user's back.
    void markLost() { m_lost = m_lost || (m_attachment != nullptr && isOnServer()); }
    bool isLost() const { return m_lost; }
    // Closes this side of the connection under a call that waits for a server that no
    // longer answers, from another thread than the call's: the call returns, the
    // server rolls back what the connection had not committed, and the connection is
    // lost (connected again at the next transaction).
    void abandonCall();
    void setReconnect(std::function<void()> reconnect) { m_reconnect = std::move(reconnect); }
    // True when it connected again (every handle of the old connection is gone).
    bool restore();

    // Makes a new, empty archive file with Windows-1252 texts (SQL dialect 3).
    static void create(const QString &path, const QString &user, const QString &password);

signals:
    void aboutToDisconnect();

private:
    static Firebird::IAttachment *attach(const QString &path, const QString &user,
                                         const QString &password, int connectTimeout = 0);
    // The same for an embedded archive, given up after `seconds`.
    static Firebird::IAttachment *attachWithin(const QString &path, const QString &user,
                                               const QString &password, int seconds);

    Firebird::IAttachment *m_attachment = nullptr;
    StatementCache m_statements;
    QString m_path;
    int m_connectTimeout = 0;
    bool m_lost = false;
    bool m_changed = false;
    std::function<void()> m_reconnect;
};
