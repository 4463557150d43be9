#pragma once

#include <QString>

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
    // True while the archive still holds the verifier of the configured initial password.
    bool isInitial() const;

private:
    TDM &m_dm;
};
