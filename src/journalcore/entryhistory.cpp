#include "journalcore/entryhistory.h"

#include "journalcore/closedperiod.h"
#include "journalcore/journalstore.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <QStringList>

namespace {

const QString kColumns = QStringLiteral(
    "S.ID, S.IDPNOTA, S.AZIONE, S.MOMENTO, S.UTENTE, S.DATA, S.DESCRIZIONE, S.CONTROPARTE, "
    "S.BANCA, S.GRUPPO, S.TIPO, S.CASSAAVERE, S.CASSADARE, S.BANCAAVERE, S.BANCADARE, "
    "S.FUORICASSA, S.UTENTESO, S.MACCHINA, S.INDIRIZZO, S.ORIGINE");

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

HistoryRow EntryHistory::readRow(const Query &q)
{
    HistoryRow r;
    r.id = q.value(0).toLongLong();
    r.entryId = q.value(1).toLongLong();
    r.action = q.value(2).toString();
    r.moment = q.value(3).toDateTime();
    r.user = q.value(4).toString();
    r.data = q.value(5).toDate();
    r.descrizione = q.value(6).toString();
    r.controparte = q.value(7).toString();
    r.banca = q.value(8).toString();
    r.gruppo = q.value(9).toString();
    r.tipo = q.value(10).toString();
    r.cassaAvere = q.value(11);
    r.cassaDare = q.value(12);
    r.bancaAvere = q.value(13);
    r.bancaDare = q.value(14);
    r.fuoriCassa = q.value(15);
    r.systemUser = q.value(16).toString();
    r.machine = q.value(17).toString();
    r.address = q.value(18).toString();
    r.origin = q.value(19).toLongLong();
    return r;
}

QVector<HistoryRow> EntryHistory::rowsOf(qint64 entryId) const
{
    Query q(*m_dm.TSGenerico,
            // "+ 0": the few rows of the entry sorted, rather than the whole history
            // walked in the order of its key.
            QStringLiteral("SELECT %1 FROM TSTORICO S WHERE S.IDPNOTA = ? ORDER BY S.ID + 0")
                .arg(kColumns));
    q.bindAll({entryId});
    q.execute();
    QVector<HistoryRow> rows;
    while (q.next())
        rows.append(readRow(q));
    return rows;
}

namespace {

// The rows of one ID split where an entry's life ended: at a deletion that the next
// row does not undo. Older archives gave a deleted entry's ID to the next new one,
// and the rows after such a deletion are another entry's.
QVector<QVector<HistoryRow>> livesOf(const QVector<HistoryRow> &rows)
{
    QVector<QVector<HistoryRow>> lives(1);
    for (int i = 0; i < rows.size(); ++i) {
        lives.last().append(rows[i]);
        const bool ended = rows[i].action == QLatin1String(ClosingSchema::kDeleted) &&
                           !(i + 1 < rows.size() &&
                             rows[i + 1].action == QLatin1String(ClosingSchema::kRestored) &&
                             rows[i + 1].origin == rows[i].id);
        if (ended)
            lives.append(QVector<HistoryRow>());
    }
    return lives;
}

} // namespace

QVector<HistoryRow> EntryHistory::ofEntry(qint64 entryId) const
{
    const bool exists =
        Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT 1 FROM TPNOTA WHERE ID = ?"),
                      {entryId})
            .isValid();
    QVector<QVector<HistoryRow>> lives = livesOf(rowsOf(entryId));
    // The entry there now lives after the last deletion; a deleted one is the last
    // that has rows.
    if (!exists && lives.size() > 1 && lives.last().isEmpty())
        lives.removeLast();
    QVector<HistoryRow> life = lives.last();
    // Brought back under a new ID: its life before, under the old one, comes first.
    for (int depth = 0; depth < 16 && !life.isEmpty() && life.first().origin != 0; ++depth) {
        const qint64 origin = life.first().origin;
        const QVariant oldId =
            Query::scalar(*m_dm.TSGenerico,
                          QStringLiteral("SELECT IDPNOTA FROM TSTORICO WHERE ID = ?"), {origin});
        if (!oldId.isValid() || oldId.toLongLong() == entryId)
            break;
        QVector<HistoryRow> before;
        for (const QVector<HistoryRow> &l : livesOf(rowsOf(oldId.toLongLong())))
            if (!l.isEmpty() && l.last().id == origin)
                before = l;
        if (before.isEmpty())
            break;
        life = before + life;
        entryId = oldId.toLongLong();
    }
    return life;
}

QVector<HistoryRow> EntryHistory::deletedIn(const QDate &from, const QDate &to) const
{
    // A deletion is undone when a restore names it; each is its own, so an ID that
    // two entries held in turn lists both of them.
    Query q(*m_dm.TSGenerico,
            QStringLiteral("SELECT %1 FROM TSTORICO S WHERE S.AZIONE = 'ELIMINATO' AND "
                           "S.DATA BETWEEN ? AND ? AND NOT EXISTS (SELECT 1 FROM TSTORICO R "
                           "WHERE R.ORIGINE = S.ID) ORDER BY S.DATA, S.IDPNOTA, S.ID")
                .arg(kColumns));
    q.bindAll({from, to});
    q.execute();
    QVector<HistoryRow> rows;
    while (q.next())
        rows.append(readRow(q));
    return rows;
}

QString EntryHistory::actionText(const QString &action)
{
    if (action == QLatin1String(ClosingSchema::kChanged))
        return QStringLiteral("Modificato");
    if (action == QLatin1String(ClosingSchema::kDeleted))
        return QStringLiteral("Eliminato");
    if (action == QLatin1String(ClosingSchema::kImported))
        return QStringLiteral("Importato");
    if (action == QLatin1String(ClosingSchema::kRestored))
        return QStringLiteral("Ripristinato");
    if (action == QLatin1String("ALTERAZIONE"))
        return QStringLiteral("Alterazione dello storico");
    if (action == QLatin1String("ALTERAZIONE NOTA"))
        return QStringLiteral("Alterazione riconosciuta");
    return action;
}

void EntryHistory::setContext(Transaction &tr, const char *name, const QVariant &value)
{
    Query::scalar(
        tr,
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', CAST(? AS VARCHAR(20))) "
                       "FROM RDB$DATABASE")
            .arg(QLatin1String(name)),
        {value});
}

EntryHistory::Outcome EntryHistory::restore(const HistoryRow &row)
{
    const QString closed = ClosedPeriod(m_dm).refusalFor(row.data);
    if (!closed.isEmpty()) {
        m_dm.Notifica(closed);
        return Outcome::Refused;
    }
    if (Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT 1 FROM TSTORICO WHERE ORIGINE = ?"),
                      {row.id})
            .isValid()) {
        m_dm.Notifica(QStringLiteral("Attenzione, il movimento %1 eliminato il %2 è già stato "
                                     "ripristinato.")
                          .arg(row.entryId)
                          .arg(row.moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        return Outcome::Refused;
    }
    // Its ID, unless an entry has held it since (the history names it after the
    // deletion): two entries would share one history again.
    const bool idTaken =
        Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT 1 FROM TPNOTA WHERE ID = ?"),
                      {row.entryId})
            .isValid() ||
        Query::scalar(*m_dm.TSGenerico,
                      QStringLiteral("SELECT 1 FROM TSTORICO WHERE IDPNOTA = ? AND ID > ?"),
                      {row.entryId, row.id})
            .isValid();
    // Entries hold their bank and category as plain texts: one deleted from its list
    // since is no reason to lose the entry, but the user should know.
    QStringList gone;
    if (!row.banca.isEmpty() &&
        !Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT 1 FROM TBANCHE WHERE BANCA = ?"),
                       {row.banca})
             .isValid())
        gone << QStringLiteral("la banca ") + quoted(row.banca);
    if (!row.gruppo.isEmpty() &&
        !Query::scalar(*m_dm.TSGenerico,
                       QStringLiteral("SELECT 1 FROM TDESCRIZIONI WHERE DESCRIZIONE = ?"),
                       {row.gruppo})
             .isValid())
        gone << QStringLiteral("la categoria ") + quoted(row.gruppo);
    if (!gone.isEmpty() &&
        !m_dm.Conferma(QStringLiteral("Il movimento usa %1, non più in elenco. Ripristinarlo "
                                      "comunque con i suoi valori?")
                           .arg(gone.join(QStringLiteral(" e ")))))
        return Outcome::Cancelled;

    const qint64 id = JournalStore(m_dm).restore(row, idTaken);
    m_restoredId = id;
    if (idTaken)
        m_dm.Notifica(QStringLiteral("Il movimento %1 eliminato il %2 (\"%3\" del %4) è stato "
                                     "ripristinato con il nuovo ID %5: l'ID %1 è stato dato in "
                                     "seguito a un altro movimento.")
                          .arg(row.entryId)
                          .arg(row.moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                               row.descrizione, row.data.toString(QStringLiteral("dd/MM/yyyy")))
                          .arg(id));
    return Outcome::Restored;
}
