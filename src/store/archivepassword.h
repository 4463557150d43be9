#pragma once

#include <QString>

#include <functional>
#include <optional>

class TDM;

// The archive's password, held in TIMPOSTAZIONI as a verifier and never in clear:
// checking, changing and the "still the initial one?" question, all through the
// default transaction of the data module.
class ArchivePassword final
{
public:
    explicit ArchivePassword(TDM &dm) : m_dm(dm) {}

    // The 24-character verifier of a password taken as its Windows-1252 bytes.
    // Throws EncodingError for a character that Windows-1252 cannot hold.
    static QString verifier(const QString &password);

    // True only when the archive holds the verifier of this password.
    bool check(const QString &password) const;
    // Stores the verifier of the new password and commits at once.
    void change(const QString &newPassword);
    // The same, and the archive encrypted at rest with a key from the new password
    // when `encrypt` is true (re-keyed when it was encrypted already), decrypted when
    // false. `wait` is called with the text to show each time the engine starts
    // working through the pages and returns once it is done. Returns a notice for the
    // user, or empty; throws DbError when the archive fails.
    using EngineWait = std::function<void(const QString &label)>;
    QString change(const QString &newPassword, bool encrypt, const EngineWait &wait);
    // True while the archive still holds the verifier of the configured initial password.
    bool isInitial() const;

    // A change of the password with encryption that a program ending in its middle left
    // half done (kept beside the archive until it is finished).
    bool hasPendingChange() const;
    // Finishes it with the password just typed: the new one completes the change, the
    // old one puts the archive back as it was before. Returns what the user is told, or
    // nothing when the password is neither (refused, nothing changed). Throws DbError.
    std::optional<QString> finishPendingChange(const QString &typed, const EngineWait &wait);

private:
    TDM &m_dm;
};
