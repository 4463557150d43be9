#include "store/archivepassword.h"

#include "crypto/passwordverifier.h"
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

bool ArchivePassword::isInitial() const
{
    const QString initial = verifier(m_dm.settings().initialPassword());
    Query q(*m_dm.TSDatabase, QStringLiteral("SElECT PSW from TIMPOSTAZIONI"));
    q.execute();
    return q.next() && q.value(QStringLiteral("PSW")).toString() == initial;
}
