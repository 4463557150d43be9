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

#include <algorithm>

namespace {

const QString kColumns = QStringLiteral(
    "S.ID, S.IDPNOTA, S.AZIONE, S.MOMENTO, S.UTENTE, S.DATA, S.DESCRIZIONE, S.CONTROPARTE, "
    "S.BANCA, S.GRUPPO, S.TIPO, S.CASSAAVERE, S.CASSADARE, S.BANCAAVERE, S.BANCADARE, "
    "S.FUORICASSA");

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
    return r;
}

QVector<HistoryRow> EntryHistory::ofEntry(qint64 entryId) const
{
    Query q(*m_dm.TSGenerico,
            QStringLiteral("SELECT %1 FROM TSTORICO S WHERE S.IDPNOTA = ? ORDER BY S.ID")
                .arg(kColumns));
    q.bindAll({entryId});
    q.execute();
    QVector<HistoryRow> rows;
    while (q.next())
        rows.append(readRow(q));
    return rows;
}

QVector<HistoryRow> EntryHistory::deletedIn(const QDate &from, const QDate &to) const
{
    // One pass over the deletions and restores, by entry and in the order written:
    // an entry's last one says whether it is deleted now. The history has no index
    // to look up "a later one" row by row.
    Query q(*m_dm.TSGenerico,
            QStringLiteral("SELECT %1 FROM TSTORICO S WHERE S.AZIONE IN ('ELIMINATO', "
                           "'RIPRISTINATO') ORDER BY S.IDPNOTA, S.ID")
                .arg(kColumns));
    q.execute();
    QVector<HistoryRow> rows;
    HistoryRow last;
    bool have = false;
    auto keep = [&] {
        if (have && last.action == QLatin1String(ClosingSchema::kDeleted) && last.data >= from &&
            last.data <= to)
            rows.append(last);
    };
    while (q.next()) {
        HistoryRow r = readRow(q);
        if (have && r.entryId != last.entryId)
            keep();
        last = std::move(r);
        have = true;
    }
    keep();
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow &a, const HistoryRow &b) {
        return a.data != b.data ? a.data < b.data : a.entryId < b.entryId;
    });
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
    return action;
}

void EntryHistory::setAction(Transaction &tr, const char *action)
{
    Query::scalar(
        tr,
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', CAST(? AS VARCHAR(20))) "
                       "FROM RDB$DATABASE")
            .arg(QLatin1String(ClosingSchema::kActionVariable)),
        {action ? QVariant(QString::fromLatin1(action)) : QVariant()});
}

EntryHistory::Outcome EntryHistory::restore(const HistoryRow &row)
{
    const QString closed = ClosedPeriod(m_dm).refusalFor(row.data);
    if (!closed.isEmpty()) {
        m_dm.Notifica(closed);
        return Outcome::Refused;
    }
    if (Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT COUNT(*) FROM TPNOTA WHERE ID = ?"),
                      {row.entryId})
            .toInt() > 0) {
        m_dm.Notifica(QStringLiteral("Attenzione, esiste già un movimento con ID %1: il "
                                     "movimento eliminato non può essere ripristinato.")
                          .arg(row.entryId));
        return Outcome::Refused;
    }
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

    JournalStore(m_dm).restore(row);
    return Outcome::Restored;
}
