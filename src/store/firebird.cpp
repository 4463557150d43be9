#include "store/firebird.h"

#include "store/closingschema.h"

#include <ibase.h>

namespace Fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

QString statusText(const Firebird::IStatus *status)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus *>(status));
    // Engine messages are plain ASCII or the server's 8-bit text.
    // A refusal of the closing trigger reads as the program's own message.
    return ClosingSchema::readableEngineText(QString::fromLocal8Bit(buffer).trimmed());
}

namespace {

bool holds(const Firebird::IStatus *status, std::initializer_list<ISC_STATUS> codes)
{
    const ISC_STATUS *v = const_cast<Firebird::IStatus *>(status)->getErrors();
    // The vector is a list of (argument kind, value) pairs ended by isc_arg_end; only
    // the error codes themselves (isc_arg_gds) are looked at.
    while (v && *v != isc_arg_end) {
        const ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds)
            for (ISC_STATUS c : codes)
                if (v[1] == c)
                    return true;
        // A C string argument takes three slots (kind, length, pointer), the others two; a wrong
        // step would read a length or a pointer as the next kind.
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

std::function<void()> &connectionLostHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(const QString &)> &damageHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

void setDamageHook(std::function<void(const QString &engineText)> hook)
{
    damageHook() = std::move(hook);
}

QString damagedArchiveText(const QString &engineText)
{
    return QStringLiteral("L'archivio è danneggiato: una parte dei suoi dati non si può più "
                          "leggere, perché il file è stato alterato (un guasto del disco, una "
                          "copia o un salvataggio non riusciti). Non continuare a lavorarci: "
                          "chiudere il programma e ripristinare una copia di sicurezza "
                          "dell'archivio con \"Gestione Archivi\" (le copie sono nella "
                          "cartella Backup del programma).\n\nMessaggio del motore del "
                          "database:\n%1")
        .arg(engineText);
}

QString connectionLostText(const QString &cause)
{
    return QStringLiteral("Il server dell'archivio non è raggiungibile: la connessione si è "
                          "interrotta. Quando il server è di nuovo in funzione, ripetere "
                          "l'operazione: il programma si ricollega all'archivio.\n(%1)")
        .arg(cause);
}

void setConnectionLostHook(std::function<void()> hook)
{
    connectionLostHook() = std::move(hook);
}

void throwStatus(const Firebird::IStatus *status)
{
    const QString text = statusText(status);
    if (holds(status, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                       isc_lost_db_connection, isc_att_shutdown, isc_net_connect_err})) {
        if (connectionLostHook())
            connectionLostHook()();
        throw ConnectionLostError(connectionLostText(text));
    }
    // A page that does not read back as written: on an encrypted archive a changed byte
    // or write counter deciphers to noise, which the engine finds inconsistent or
    // follows to a page past the end of the file (as it reads a file cut short).
    if (holds(status, {isc_bug_check, isc_db_corrupt, isc_badpage, isc_bad_checksum,
                       isc_page_type_err, isc_decrypt_error}) ||
        (holds(status, {isc_io_error}) &&
         text.contains(QLatin1String("during \"read\" operation")))) {
        if (damageHook())
            damageHook()(text);
        throw ArchiveDamagedError(damagedArchiveText(text));
    }
    if (holds(status, {isc_update_conflict, isc_lock_conflict, isc_deadlock}))
        throw RowConflictError(text, RowConflictError::Kind::Changed);
    throw DbError(text);
}

void discardBlob(Firebird::IBlob *blob)
{
    if (!blob)
        return;
    try {
        Status status;
        blob->cancel(&status);
    } catch (const Firebird::FbException &) {
        // A successful cancel already releases the interface, so release is called only when
        // cancel threw; doing both would drop the reference twice.
        blob->release();
    }
}

} // namespace Fb
