#pragma once

#include <QObject>
#include <QString>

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
    // Whether a path names a host before its folder ("host:/folder/file").
    static bool namesServer(const QString &path);
    Firebird::IAttachment *attachment() const;

    // Makes a new, empty archive file with Windows-1252 texts (SQL dialect 3).
    static void create(const QString &path, const QString &user, const QString &password);

signals:
    void aboutToDisconnect();

private:
    static Firebird::IAttachment *attach(const QString &path, const QString &user,
                                         const QString &password);

    Firebird::IAttachment *m_attachment = nullptr;
    QString m_path;
};
