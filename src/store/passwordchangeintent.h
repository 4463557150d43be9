#pragma once

#include "crypto/archivekey.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// What a change of the password of an encrypted archive (or one that encrypts it)
// asked for, kept in a file beside the archive from before the engine starts on the
// pages until the new password is in place. The engine works through the pages once
// or twice (out of the old key, into the new one) and the program may end at any
// moment: the next opening reads the file and finishes what was asked.
//
// The file holds nothing that opens the archive without a password: the salt and
// check value of the new password's key (as the archive's header holds them once
// it is encrypted with that key) and the old key wrapped with the new one, so that
// the new password alone opens the archive at every step. It holds no password
// verifier: nothing in it checks a password faster than the slow key derivation.
struct PasswordChangeIntent
{
    bool encrypt = false;                    // the new password encrypts the archive
    ArchiveKey::Salt salt{};                 // of the new password's key
    ArchiveKey::Check check{};               // tells the new password's key apart
    std::string oldKeyName;                  // the key the archive was encrypted with, or empty
    std::vector<std::uint8_t> wrappedOldKey; // that key, wrapped with the new one

    // The file beside the archive.
    static QString fileName(const QString &archivePath);

    // The file's text, and back; nothing for a text this program did not write.
    QByteArray toText() const;
    static std::optional<PasswordChangeIntent> fromText(const QByteArray &text);

    // Written to the disk before the engine starts (owner only); throws DbError.
    void save(const QString &archivePath) const;
    // The intent left beside the archive, if any (an unreadable file counts as none).
    static std::optional<PasswordChangeIntent> load(const QString &archivePath);
    static void remove(const QString &archivePath);

    // The new password's key when the password is the new one (slow: the key
    // derivation), or nothing.
    std::optional<ArchiveKey::Key> newKeyFrom(const QByteArray &win1252Password) const;

    // Before an archive is attached with a password: when a change was left pending
    // and the password is its new one, the keyring gets the keys the archive may be
    // encrypted with at this step (the new one, and the old one unwrapped). Nothing
    // happens for any other password, nor on a server. True when the keys were given.
    static bool offerKeys(const QString &archivePath, const QByteArray &win1252Password);
};
