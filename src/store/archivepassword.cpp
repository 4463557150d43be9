#include "store/archivepassword.h"

#include "crypto/keywrap.h"
#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/passwordchangeintent.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "store/writeguard.h"

#include <QFile>

#include <string_view>

// The verifier is joined into the statements as a literal: it is Base64 text, which
// never holds a quote.

QString ArchivePassword::verifier(const QString &password)
{
    const QByteArray bytes = Win1252::encode(password);
    return QString::fromStdString(
        passwordVerifier(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

bool ArchivePassword::check(const QString &password) const
{
    QString typed;
    try {
        typed = verifier(password);
    } catch (const EncodingError &) {
        // Stored verifiers come from Windows-1252 text, so this one can match none.
        return false;
    }
    Query q(*m_dm.TSDatabase,
            QStringLiteral("SElECT PSW from TIMPOSTAZIONI where PSW = '%1'").arg(typed));
    q.execute();
    // The engine ignores trailing blanks when comparing; the stored text must be exact.
    while (q.next()) {
        if (q.value(QStringLiteral("PSW")).toString() == typed)
            return true;
    }
    return false;
}

void ArchivePassword::change(const QString &newPassword)
{
    const QString stored = verifier(newPassword);
    WriteGuard write(*m_dm.TSDatabase);
    Query::run(*m_dm.TSDatabase,
               QStringLiteral("UPDATE TIMPOSTAZIONI set PSW = '%1' where id = 1").arg(stored));
    write.commit(true);
}

namespace {

const QString kEncrypting = QStringLiteral("Cifratura dell'archivio in corso…");
const QString kDecrypting = QStringLiteral("Decifratura dell'archivio in corso…");

// Wipes a key on every way out of a scope.
struct WipedKey
{
    ArchiveKey::Key key{};
    ~WipedKey() { ArchiveKey::wipe(key.data(), key.size()); }
};

// The key the open archive is encrypted with, wrapped with the new key, and its name.
void keepOldKey(PasswordChangeIntent &intent, const ArchiveKey::Key &newKey)
{
    std::string name;
    std::string held;
    if (!ArchiveKeyring::instance().lastKey(name, held) || held.size() != ArchiveKey::kKeySize)
        return;
    WipedKey old;
    std::copy(held.begin(), held.end(), old.key.begin());
    ArchiveKey::wipe(held.data(), held.size());
    intent.oldKeyName = name;
    intent.wrappedOldKey = KeyWrap::wrap(newKey, old.key);
}

} // namespace

QString ArchivePassword::change(const QString &newPassword, bool encrypt, const EngineWait &wait)
{
    const QByteArray bytes = Win1252::encode(newPassword);
    ArchiveEncryption encryption(*m_dm.Database);
    const bool encrypted = encryption.state().encrypted;
    if (!encrypted && !encrypt) {
        change(newPassword);
        return {};
    }
    // What is asked goes beside the archive before the engine touches a page, so that
    // the next opening finishes it should the program end in between: the pages pass
    // out of the old key (when there is one) and into the new one, and the new verifier
    // is stored last.
    const QString path = m_dm.Database->path();
    const bool beside = !m_dm.Database->isOnServer();
    PasswordChangeIntent intent;
    intent.encrypt = encrypt;
    intent.salt = ArchiveKey::randomSalt();
    WipedKey fresh;
    fresh.key =
        ArchiveKey::derive(std::string_view(bytes.constData(), size_t(bytes.size())), intent.salt);
    intent.check = ArchiveKey::checkValue(fresh.key);
    if (encrypted)
        keepOldKey(intent, fresh.key);
    if (beside)
        intent.save(path);
    if (encrypted) {
        encryption.startDecrypting();
        wait(encrypt ? kEncrypting : kDecrypting);
    }
    if (encrypt) {
        try {
            encryption.startEncrypting(bytes, intent.salt, fresh.key);
        } catch (const DbError &e) {
            if (!m_dm.Database->isOnServer())
                throw;
            // A server reads its archives with plugins of its own; one without ours keeps
            // the archive as it is.
            change(newPassword);
            return QStringLiteral("Il server Firebird di questo archivio non ha il modulo di "
                                  "cifratura di Taccuro: la password è cambiata, ma l'archivio "
                                  "resta non cifrato.\n\n%1")
                .arg(e.message());
        }
        wait(kEncrypting);
    }
    // Only now, every page encrypted with the new key, does the archive take the new
    // verifier: no plain copy of the file ever holds it.
    change(newPassword);
    if (beside)
        PasswordChangeIntent::remove(path);
    return {};
}

bool ArchivePassword::hasPendingChange() const
{
    return !m_dm.Database->isOnServer() &&
           QFile::exists(PasswordChangeIntent::fileName(m_dm.Database->path()));
}

std::optional<QString> ArchivePassword::finishPendingChange(const QString &typed,
                                                            const EngineWait &wait)
{
    const QString path = m_dm.Database->path();
    const std::optional<PasswordChangeIntent> intent = PasswordChangeIntent::load(path);
    if (!intent) {
        // Not one this program wrote: it cannot be finished, and it opens nothing.
        PasswordChangeIntent::remove(path);
        return check(typed) ? std::optional<QString>(QString()) : std::nullopt;
    }
    QByteArray bytes;
    try {
        bytes = Win1252::encode(typed);
    } catch (const EncodingError &) {
        return std::nullopt;
    }
    WipedKey fresh;
    const std::optional<ArchiveKey::Key> newKey = intent->newKeyFrom(bytes);
    if (newKey)
        fresh.key = *newKey;
    else if (!check(typed))
        return std::nullopt;
    ArchiveEncryption encryption(*m_dm.Database);
    ArchiveEncryption::State state = encryption.state();
    if (state.working) {
        wait(state.encrypted ? kEncrypting : kDecrypting);
        state = encryption.state();
    }
    QString notice;
    if (newKey) {
        if (intent->encrypt && !state.encrypted) {
            encryption.startEncrypting(bytes, intent->salt, fresh.key);
            wait(kEncrypting);
        } else if (!intent->encrypt && state.encrypted) {
            encryption.startDecrypting();
            wait(kDecrypting);
        }
        change(typed);
        notice =
            QStringLiteral("Il cambio della password, interrotto quando il programma si "
                           "è chiuso, è stato completato: %1")
                .arg(intent->encrypt ? QStringLiteral("l'archivio è cifrato con la nuova password.")
                                     : QStringLiteral("l'archivio non è più cifrato e ha la nuova "
                                                      "password."));
    } else {
        // The old password: the archive goes back to the state it had before the change.
        const bool wasEncrypted = !intent->oldKeyName.empty();
        if (wasEncrypted && intent->encrypt && !state.encrypted) {
            encryption.startEncrypting(bytes);
            wait(kEncrypting);
            state.encrypted = true;
        }
        notice = QStringLiteral("Il cambio della password era stato interrotto quando il "
                                "programma si è chiuso, e con la password di prima non si può "
                                "completare: l'archivio ha ancora la password di prima %1 "
                                "Per cambiarla, ripetere \"Cambia Password\".")
                     .arg(state.encrypted ? QStringLiteral("ed è cifrato con essa.")
                                          : QStringLiteral("e non è cifrato."));
    }
    PasswordChangeIntent::remove(path);
    return notice;
}

bool ArchivePassword::isInitial() const
{
    const QString initial = verifier(m_dm.settings().initialPassword());
    Query q(*m_dm.TSDatabase, QStringLiteral("SElECT PSW from TIMPOSTAZIONI"));
    q.execute();
    return q.next() && q.value(QStringLiteral("PSW")).toString() == initial;
}
