#pragma once

#include "store/dberror.h"

#include <firebird/Interface.h>

#include <QByteArray>

#include <map>
#include <mutex>
#include <string>

// The program's answer to the engine's question for the key of an encrypted archive
// (the crypt callback every attachment hands to the provider). It holds the password
// the user typed and derives from it the key the archive's key name asks for; a name
// whose check value the key does not match gets no key, and the attempt remembers it.
// One instance lives as long as the process: the engine may ask from its own threads
// while it works through the pages, even after the window that set the password.
class ArchiveKeyring final
    : public Firebird::ICryptKeyCallbackImpl<ArchiveKeyring, Firebird::CheckStatusWrapper>
{
public:
    static ArchiveKeyring &instance();
    ArchiveKeyring(const ArchiveKeyring &) = delete;
    ArchiveKeyring &operator=(const ArchiveKeyring &) = delete;

    // The password to derive keys from (Windows-1252 bytes, as the verifier takes it);
    // empty means none. Keys derived before stay known, so the engine can still finish
    // with the old key of a password being changed.
    void usePassword(const QByteArray &win1252Password);
    // A key derived already, for the name made with it: the engine asks for it at once.
    void remember(const std::string &keyName, const std::string &key);
    // Drops the password and every key derived from it.
    void forget();
    // The key last handed to the engine and its name: the one the open archive is
    // encrypted with. False when none was asked for since forget().
    bool lastKey(std::string &keyName, std::string &key) const;

    // Called before an attachment: clears what the previous one learned.
    void beginAttempt();
    // What the last attachment learned: the engine asked for a key, and whether the
    // password gave the right one.
    bool wasAsked() const;
    bool wasRefused() const;
    // Throws ArchiveKeyError when a failed attachment failed for want of the right key.
    void explainFailure(const DbError &engineError) const;

    // The callback: `data` is the key name, the answer the key, or 0 bytes.
    unsigned callback(unsigned dataLength, const void *data, unsigned bufferLength, void *buffer);

private:
    ArchiveKeyring() = default;

    mutable std::mutex m_mutex;
    std::string m_password;
    std::map<std::string, std::string> m_keys; // key name -> key
    std::string m_lastName;
    bool m_asked = false;
    bool m_refused = false;
};

// An encrypted archive could not be opened: no password was given, or the one given
// does not make its key. The engine read nothing else and wrote nothing.
class ArchiveKeyError : public DbError
{
public:
    enum Kind { PasswordNeeded, WrongPassword };
    ArchiveKeyError(Kind kind, const QString &message) : DbError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
