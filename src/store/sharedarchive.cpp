/*
 * Prepares a server archive for several programs at once and hands out the IDs of new rows.
 * upgradeSchema() creates a sequence and a unique index for each ID table and an event trigger for
 * each watched one, every object in its own schemaStep() so that one refusal does not stop the
 * rest. nextIds() then draws from those sequences, checks the result against the highest ID
 * present, and falls back to that ID when the draw fails. The object names are built by the same
 * helpers on both sides and must stay in step.
 */
#include "store/sharedarchive.h"

#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/query.h"
#include "store/schemastep.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QRegularExpression>

#include <functional>

namespace {

const QStringList kIdTables = {QStringLiteral("TPNOTA"),       QStringLiteral("TRUBRICA"),
                               QStringLiteral("TSCADENZE"),    QStringLiteral("TBANCHE"),
                               QStringLiteral("TDESCRIZIONI"), QStringLiteral("TOPERAZIONI"),
                               QStringLiteral("TCLIENTE"),     QStringLiteral("TIMPORTAZIONI")};
const QStringList kWatched = {QStringLiteral("TPNOTA"), QStringLiteral("TRUBRICA"),
                              QStringLiteral("TSCADENZE")};

// Table names come from the program, never from the user; this keeps them so.
QString checkedTable(const QString &table)
{
    // The name is pasted into the SQL text, where no parameter can stand for it, so only letters,
    // digits and underscores pass. Lower case is accepted and raised first.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QString t = table.trimmed().toUpper();
    if (!plain.match(t).hasMatch())
        throw DbError(QStringLiteral("Nome di tabella non valido: %1").arg(table));
    return t;
}

QString generatorOf(const QString &table)
{
    return QStringLiteral("TACCURO_ID_") + table;
}

} // namespace

namespace SharedArchive {

QStringList idTables()
{
    return kIdTables;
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
    for (const QString &t : kIdTables) {
        step([&] { run(QStringLiteral("CREATE SEQUENCE ") + generatorOf(t)); });
        // Descending, so that the highest ID, which the next-ID rule asks for, is read
        // from the index's first page instead of the whole table.
        const QString index = QStringLiteral("TACCURO_%1_ID").arg(t);
        // Asking first keeps an index that is already there from looking like a failed step below,
        // which would run the search for repeated IDs at each upgrade.
        const bool present =
            Query::scalar(tr, QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"),
                          {index})
                .isValid();
        if (present)
            continue;
        const bool made = step([&] {
            run(QStringLiteral("CREATE UNIQUE DESCENDING INDEX %1 ON %2 (ID)").arg(index, t));
        });
        // A failed step does not tell its cause, so the log is written only when repeated IDs are
        // really found. FIRST 20 bounds the length of the entry.
        if (!made) {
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
        step([&] {
            // Firebird delivers a posted event when the transaction commits, so a change that is
            // rolled back is not announced.
            run(QStringLiteral("CREATE TRIGGER TACCURO_%1_EVENT FOR %1 "
                               "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS "
                               "BEGIN POST_EVENT '%2'; END")
                    .arg(t, eventName(t)));
        });
    }
}

int nextId(Transaction &tr, const QString &table)
{
    return nextIds(tr, table, 1);
}

int nextIds(Transaction &tr, const QString &table, int count)
{
    const QString t = checkedTable(table);
    count = qMax(1, count);
    const QString highest = QStringLiteral("SELECT MAX(ID) FROM ") + t;
    // GEN_ID adds atomically and gives the sum: the `count` values up to it are ours.
    const auto take = [&](qint64 step) {
        return Query::scalar(tr, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                                     .arg(generatorOf(t))
                                     .arg(step))
            .toLongLong();
    };
    qint64 last = 0;
    try {
        last = take(count);
    } catch (const ConnectionLostError &) {
        // A lost connection says nothing about the sequence, so it must not lead to the fallback
        // below.
        throw;
    } catch (const DbError &) {
        const QVariant max = Query::scalar(tr, highest);
        return max.isNull() ? 1 : max.toInt() + 1;
    }
    const QVariant max = Query::scalar(tr, highest);
    // With count 3, a sequence now at 3 and a highest ID of 10, the block 1 to 3 is taken already.
    // The second draw adds 10 - 3 + 3 = 10, giving 13, and the block returned starts at 11.
    if (!max.isNull() && last - count + 1 <= max.toLongLong()) {
        // Rows written by the plain rule: jump past them in one step; a program doing
        // the same at once gets values of its own.
        last = take(max.toLongLong() - last + count);
    }
    return int(last - count + 1);
}

} // namespace SharedArchive
