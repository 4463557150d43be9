/*
 * Prepares an archive on a server for several programs at once and hands out IDs through NextId.
 * The schema upgrade goes first through the tables of the next-ID rule for their unique indexes,
 * then through the watched tables for their triggers. Triggers and the list of event names both
 * take their text from eventName, so a listener using that list hears what the triggers post.
 */
#include "store/sharedarchive.h"

#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/nextid.h"
#include "store/query.h"
#include "store/schemastep.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <functional>

namespace {

const QStringList kWatched = {QStringLiteral("TPNOTA"), QStringLiteral("TRUBRICA"),
                              QStringLiteral("TSCADENZE"), QStringLiteral("TALLEGATI")};

} // namespace

namespace SharedArchive {

QStringList idTables()
{
    return NextId::tables();
}

QString eventName(const QString &table)
{
    return QStringLiteral("TACCURO_") + table;
}

QStringList eventNames()
{
    QStringList names;
    for (const QString &t : kWatched)
        names << eventName(t);
    return names;
}

void upgradeSchema(TDM &dm)
{
    if (!dm.Database->isOnServer())
        return;
    Transaction &tr = *dm.TSDatabase;
    auto step = [&tr](const std::function<void()> &work) { return schemaStep(tr, work); };
    auto run = [&tr](const QString &sql) { Query::run(tr, sql); };
    for (const QString &t : NextId::tables()) {
        // Descending, so that the highest ID, which the next-ID rule asks for, is read
        // from the index's first page instead of the whole table.
        const QString index = QStringLiteral("TACCURO_%1_ID").arg(t);
        // Looked up first because a failed creation starts a search of the table for repeated IDs,
        // which an index already there must not cause.
        const bool present =
            Query::scalar(tr, QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"),
                          {index})
                .isValid();
        if (present)
            continue;
        const bool made = step([&] {
            run(QStringLiteral("CREATE UNIQUE DESCENDING INDEX %1 ON %2 (ID)").arg(index, t));
        });
        if (!made) {
            // The failed step gives no reason, so the rows are asked: IDs 4, 7, 7, 9, 9 log "7,
            // 9", at most the 20 lowest. With none found, nothing is logged and the next table
            // follows.
            QStringList repeated;
            try {
                Query q(tr, QStringLiteral("SELECT FIRST 20 ID FROM %1 WHERE ID IS NOT NULL "
                                           "GROUP BY ID HAVING COUNT(*) > 1 ORDER BY ID")
                                .arg(t));
                q.execute();
                while (q.next())
                    repeated << q.value(0).toString();
            } catch (const DbError &) {
            }
            if (!repeated.isEmpty())
                ErrorLog(dm.programFolder())
                    .append(
                        dm.archivePath(),
                        QStringLiteral("La tabella %1 ha ID ripetuti: l'indice univoco sul "
                                       "campo ID non è stato creato.")
                            .arg(t),
                        QStringLiteral("ID ripetuti: %1").arg(repeated.join(QStringLiteral(", "))));
        }
    }
    for (const QString &t : kWatched) {
        // A trigger already there makes CREATE fail and the result is ignored, so a changed body
        // does not reach archives that have the trigger. TPNOTA gets TACCURO_TPNOTA_EVENT, posting
        // TACCURO_TPNOTA, which Firebird delivers once the change commits.
        step([&] {
            run(QStringLiteral("CREATE TRIGGER TACCURO_%1_EVENT FOR %1 "
                               "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS "
                               "BEGIN POST_EVENT '%2'; END")
                    .arg(t, eventName(t)));
        });
    }
}

int nextId(Transaction &tr, const QString &table)
{
    return NextId::take(tr, table, 1);
}

int nextIds(Transaction &tr, const QString &table, int count)
{
    return NextId::take(tr, table, count);
}

} // namespace SharedArchive
