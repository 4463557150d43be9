#pragma once

#include "crypto/archivekey.h"

#include <QByteArray>
#include <QString>

class ArchiveConnection;

// Encryption of an archive at rest, by the engine's own database encryption with
// the plugin module of src/cryptplugin: turning it on with a key from the archive
// password, off again, and what state the archive is in. The engine works through
// the pages in a thread of its own after the statement; callers poll state() and may
// close the archive at any time, the engine going on at the next opening.
class ArchiveEncryption final
{
public:
    // What the header page of an archive file says, read from the file without the
    // engine (the header page is never encrypted). Not for archives on a server.
    struct FileState
    {
        bool readable = false;  // a Firebird header page was found
        bool encrypted = false; // encrypted, or being encrypted
        bool working = false;   // the engine has not finished with the pages
        QString plugin;         // the crypt plugin named in the header
        bool ours() const;      // encrypted by our plugin
    };
    static FileState fileState(const QString &path);

    struct State
    {
        bool encrypted = false;
        bool working = false;
        int percent = 100; // of the pages done while working
    };

    explicit ArchiveEncryption(ArchiveConnection &connection) : m_connection(connection) {}

    State state() const;
    // Starts encrypting with a key from this password (Windows-1252 bytes). The
    // archive must not be encrypted nor busy.
    void startEncrypting(const QByteArray &win1252Password);
    // The same with the key derived already from the password and this salt.
    void startEncrypting(const QByteArray &win1252Password, const ArchiveKey::Salt &salt,
                         const ArchiveKey::Key &key);
    // Starts decrypting; the archive must be encrypted and not busy.
    void startDecrypting();
    // Waits, without an event loop, until the engine is done (tests and tools).
    void waitUntilDone() const;

private:
    void run(const QString &sql);

    ArchiveConnection &m_connection;
};
