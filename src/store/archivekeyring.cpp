/*
 * Serves encryption keys by key name, deriving one from the held password only when the name has
 * no cached key. An attachment attempt starts with beginAttempt(), the engine's questions then
 * arrive through callback(), and the flags it sets let explainFailure() turn a failed attempt into
 * a specific error. One mutex guards the password, the key cache and the flags, because the engine
 * may ask from other threads.
 */
#include "store/archivekeyring.h"

#include "crypto/archivekey.h"

#include <cstring>
#include <exception>

ArchiveKeyring &ArchiveKeyring::instance()
{
    // Never destroyed: the engine may hold it until the process ends.
    static auto *keyring = new ArchiveKeyring;
    return *keyring;
}

void ArchiveKeyring::usePassword(const QByteArray &win1252Password)
{
    const std::lock_guard lock(m_mutex);
    // Wiped before assign(), which may free the old buffer or overwrite only part of it.
    ArchiveKey::wipe(m_password.data(), m_password.size());
    m_password.assign(win1252Password.constData(), size_t(win1252Password.size()));
}

void ArchiveKeyring::remember(const std::string &keyName, const std::string &key)
{
    const std::lock_guard lock(m_mutex);
    m_keys[keyName] = key;
}

void ArchiveKeyring::forget()
{
    const std::lock_guard lock(m_mutex);
    // clear() does not overwrite memory, so the password and each key are wiped first.
    ArchiveKey::wipe(m_password.data(), m_password.size());
    m_password.clear();
    for (auto &entry : m_keys)
        ArchiveKey::wipe(entry.second.data(), entry.second.size());
    m_keys.clear();
    m_lastName.clear();
}

bool ArchiveKeyring::lastKey(std::string &keyName, std::string &key) const
{
    const std::lock_guard lock(m_mutex);
    const auto known = m_keys.find(m_lastName);
    // On false, both output strings stay untouched.
    if (m_lastName.empty() || known == m_keys.end())
        return false;
    keyName = known->first;
    key = known->second;
    return true;
}

void ArchiveKeyring::beginAttempt()
{
    const std::lock_guard lock(m_mutex);
    m_asked = false;
    m_refused = false;
}

bool ArchiveKeyring::wasAsked() const
{
    const std::lock_guard lock(m_mutex);
    return m_asked;
}

bool ArchiveKeyring::wasRefused() const
{
    const std::lock_guard lock(m_mutex);
    return m_refused;
}

void ArchiveKeyring::explainFailure(const DbError &engineError) const
{
    const std::lock_guard lock(m_mutex);
    // Returning without a throw leaves the engine's own error to the caller.
    if (!m_asked)
        return;
    if (m_refused)
        throw ArchiveKeyError(ArchiveKeyError::WrongPassword,
                              QStringLiteral("La password non apre l'archivio cifrato."));
    if (m_password.empty())
        throw ArchiveKeyError(ArchiveKeyError::PasswordNeeded,
                              QStringLiteral("L'archivio è cifrato: serve la sua password."));
}

unsigned ArchiveKeyring::callback(unsigned dataLength, const void *data, unsigned bufferLength,
                                  void *buffer)
{
    const std::string name(static_cast<const char *>(data), data ? dataLength : 0);
    const std::lock_guard lock(m_mutex);
    m_asked = true;
    const auto parsed = ArchiveKey::parseName(name);
    // The size is checked before anything is written to the buffer.
    if (!parsed || bufferLength < ArchiveKey::kKeySize)
        return 0;
    // The cache comes first, so a remembered key is served even with no password set.
    auto known = m_keys.find(name);
    if (known == m_keys.end()) {
        if (m_password.empty())
            return 0;
        ArchiveKey::Key key{};
        // A failed derivation leaves m_refused false, so it is not reported as a wrong password.
        try {
            key = ArchiveKey::derive(m_password, parsed->salt);
        } catch (const std::exception &) {
            return 0; // no exception may cross into the engine
        }
        if (!ArchiveKey::matches(*parsed, key)) {
            ArchiveKey::wipe(key.data(), key.size());
            m_refused = true;
            return 0;
        }
        known = m_keys.emplace(name, std::string(key.begin(), key.end())).first;
        ArchiveKey::wipe(key.data(), key.size());
    }
    // Set only once a key is certain to be handed over, so lastKey() ignores refused names.
    m_lastName = name;
    std::memcpy(buffer, known->second.data(), ArchiveKey::kKeySize);
    return unsigned(ArchiveKey::kKeySize);
}
