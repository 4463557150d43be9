#include "store/transaction.h"

#include "store/query.h"

#include "store/archiveconnection.h"
#include "store/firebird.h"

#include <vector>

using namespace Firebird;

namespace {

// Case, outer blanks and the "isc_tpb_" prefix make no difference: " ISC_TPB_NoWait " becomes
// "nowait" and adds one byte after the version byte.
std::vector<unsigned char> buildTpb(const QStringList &params)
{
    std::vector<unsigned char> tpb;
    if (params.isEmpty())
        return tpb;
    tpb.push_back(isc_tpb_version3);
    for (QString word : params) {
        word = word.trimmed().toLower();
        if (word.startsWith(QLatin1String("isc_tpb_")))
            word = word.mid(8);
        if (word == QLatin1String("write"))
            tpb.push_back(isc_tpb_write);
        else if (word == QLatin1String("read"))
            tpb.push_back(isc_tpb_read);
        else if (word == QLatin1String("nowait"))
            tpb.push_back(isc_tpb_nowait);
        else if (word == QLatin1String("wait"))
            tpb.push_back(isc_tpb_wait);
        else if (word == QLatin1String("read_committed"))
            tpb.push_back(isc_tpb_read_committed);
        else if (word == QLatin1String("rec_version"))
            tpb.push_back(isc_tpb_rec_version);
        else if (word == QLatin1String("no_rec_version"))
            tpb.push_back(isc_tpb_no_rec_version);
        else if (word == QLatin1String("concurrency"))
            tpb.push_back(isc_tpb_concurrency);
        else if (word == QLatin1String("consistency"))
            tpb.push_back(isc_tpb_consistency);
        else
            throw DbError(QStringLiteral("Parametro di transazione sconosciuto: %1").arg(word));
    }
    return tpb;
}

} // namespace

Transaction::Transaction(ArchiveConnection &db, const QStringList &params, const QString &name,
                         QObject *parent)
    : QObject(parent), m_db(db), m_params(params), m_name(name)
{
    buildTpb(params); // a wrong word is a programming error: fail at once
    QObject::connect(&db, &ArchiveConnection::aboutToDisconnect, this, [this] {
        try {
            rollback();
        } catch (const DbError &) {
            // rollback() threw before it cleared the handle, so the handle is still set and has to
            // be dropped here.
            forget();
            emit rolledBack(); // its work is gone with the connection all the same
        }
    });
}

Transaction::~Transaction()
{
    if (m_handle)
        m_handle->release();
}

void Transaction::forget()
{
    if (m_handle)
        m_handle->release();
    m_handle = nullptr;
}

void Transaction::start()
{
    // A lost connection is made again first. Writes this transaction had under way went
    // with the old one: that is said, never covered by a new transaction that would let
    // a later commit report them saved. What it had only read is simply read again.
    const bool hadWork = m_handle != nullptr && m_writes != m_writesAtStart;
    // restore() stands first so that it runs at every start, even with no work at stake.
    if (m_db.restore() && hadWork)
        throw ConnectionLostError(
            Fb::connectionLostText(QStringLiteral("quanto non era ancora salvato è andato perso")));
    if (m_handle)
        return;
    static const QStringList shared = {QStringLiteral("write"), QStringLiteral("nowait"),
                                       QStringLiteral("read_committed"),
                                       QStringLiteral("rec_version")};
    const std::vector<unsigned char> tpb = buildTpb(m_sharedReads ? shared : m_params);
    // With 5 noted here, a count still at 5 means nothing to lose; 6 means one write would go with
    // the connection.
    m_writesAtStart = m_writes;
    m_handle = Fb::call([&](ThrowStatusWrapper *st) {
        return m_db.attachment()->startTransaction(st, unsigned(tpb.size()),
                                                   tpb.empty() ? nullptr : tpb.data());
    });
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    Fb::call([&](ThrowStatusWrapper *st) { m_handle->commit(st); });
    m_handle = nullptr; // commit released the interface
    // Every write of the program ends in a commit here, whoever made it: the one
    // place that learns that the archive changed in this connection.
    if (m_writes != m_writesAtStart)
        m_db.noteChange();
    emit committed();
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    Fb::call([&](ThrowStatusWrapper *st) { m_handle->rollback(st); });
    m_handle = nullptr;
    emit rolledBack();
}

ITransaction *Transaction::handle()
{
    start();
    return m_handle;
}

void Transaction::savepoint(const QString &name)
{
    // Put back after the run, so a savepoint alone never makes start() report lost work.
    const quint64 writes = m_writes;
    Query::run(*this, QStringLiteral("SAVEPOINT ") + name);
    m_writes = writes;
}

void Transaction::releaseSavepoint(const QString &name)
{
    const quint64 writes = m_writes;
    Query::run(*this, QStringLiteral("RELEASE SAVEPOINT ") + name);
    m_writes = writes;
}

void Transaction::rollbackToSavepoint(const QString &name)
{
    Query::run(*this, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    // Counted up, not set back to the figure at the savepoint, which a reader could take for
    // "nothing changed".
    ++m_writes;
}
