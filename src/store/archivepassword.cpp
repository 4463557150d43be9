#include "store/archivepassword.h"

#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "store/writeguard.h"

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

QString ArchivePassword::change(const QString &newPassword, bool encrypt, const EngineWait &wait)
{
    const QByteArray bytes = Win1252::encode(newPassword);
    ArchiveEncryption encryption(*m_dm.Database);
    const bool encrypted = encryption.state().encrypted;
    if (!encrypted && !encrypt) {
        change(newPassword);
        return {};
    }
    // The order keeps the archive open to the password the program holds at every
    // step, should the program end in between: the pages leave the old key before the
    // new password is stored, and take the new key only after.
    if (encrypted) {
        encryption.startDecrypting();
        wait(encrypt ? QStringLiteral("Cifratura dell'archivio in corso…")
                     : QStringLiteral("Decifratura dell'archivio in corso…"));
    }
    change(newPassword);
    if (!encrypt)
        return {};
    try {
        encryption.startEncrypting(bytes);
    } catch (const DbError &e) {
        if (!m_dm.Database->isOnServer())
            throw;
        // A server reads its archives with plugins of its own; one without ours keeps
        // the archive as it is.
        return QStringLiteral("Il server Firebird di questo archivio non ha il modulo di "
                              "cifratura di Taccuro: la password è cambiata, ma l'archivio "
                              "resta non cifrato.\n\n%1")
            .arg(e.message());
    }
    wait(QStringLiteral("Cifratura dell'archivio in corso…"));
    return {};
}

bool ArchivePassword::isInitial() const
{
    const QString initial = verifier(m_dm.settings().initialPassword());
    Query q(*m_dm.TSDatabase, QStringLiteral("SElECT PSW from TIMPOSTAZIONI"));
    q.execute();
    return q.next() && q.value(QStringLiteral("PSW")).toString() == initial;
}
