#include "store/nextid.h"

#include "store/dberror.h"
#include "store/query.h"
#include "store/schemastep.h"
#include "store/transaction.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QStringList kTables = {
    QStringLiteral("TPNOTA"),       QStringLiteral("TRUBRICA"),      QStringLiteral("TSCADENZE"),
    QStringLiteral("TBANCHE"),      QStringLiteral("TDESCRIZIONI"),  QStringLiteral("TOPERAZIONI"),
    QStringLiteral("TCLIENTE"),     QStringLiteral("TIMPORTAZIONI"), QStringLiteral("TPAGAMENTI"),
    QStringLiteral("TRIPETIZIONI"), QStringLiteral("TALLEGATI")};

// Table names come from the program, never from the user; this keeps them so.
QString checkedTable(const QString &table)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QString t = table.trimmed().toUpper();
    if (!plain.match(t).hasMatch())
        throw DbError(QStringLiteral("Nome di tabella non valido: %1").arg(table));
    return t;
}

qint64 highestOf(Transaction &tr, const QString &sql)
{
    try {
        const QVariant v = Query::scalar(tr, sql);
        return v.isNull() ? 0 : v.toLongLong();
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        return 0; // a table the archive lacks (an old archive) names no ID
    }
}

// The highest ID the table holds or, for the journal, its history and its imports
// name: an entry deleted and gone from TPNOTA still owns its ID there.
qint64 highestUsed(Transaction &tr, const QString &table)
{
    qint64 highest = highestOf(tr, QStringLiteral("SELECT MAX(ID) FROM ") + table);
    if (table == QLatin1String("TPNOTA")) {
        highest = std::max(highest, highestOf(tr, QStringLiteral("SELECT MAX(IDPNOTA) FROM "
                                                                 "TSTORICO")));
        highest = std::max(highest, highestOf(tr, QStringLiteral("SELECT MAX(ID) FROM "
                                                                 "TIMPORTATI")));
    }
    return highest;
}

qint64 addTo(Transaction &tr, const QString &generator, qint64 step)
{
    return Query::scalar(
               tr,
               QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step))
        .toLongLong();
}

} // namespace

namespace NextId {

QStringList tables()
{
    return kTables;
}

QString generatorOf(const QString &table)
{
    return QStringLiteral("TACCURO_ID_") + table;
}

void raiseGenerators(Transaction &tr)
{
    for (const QString &t : kTables) {
        const QString generator = generatorOf(t);
        const bool present =
            Query::scalar(tr,
                          QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                         "= ?"),
                          {generator})
                .isValid();
        if (!present)
            schemaStep(tr, [&] { Query::run(tr, QStringLiteral("CREATE SEQUENCE ") + generator); });
    }
    // One step for all: each commit of a step is a write to disk at every opening.
    schemaStep(tr, [&] {
        for (const QString &t : kTables) {
            const QString generator = generatorOf(t);
            try {
                const qint64 now = addTo(tr, generator, 0);
                const qint64 highest = highestUsed(tr, t);
                if (highest > now)
                    addTo(tr, generator, highest - now);
            } catch (const ConnectionLostError &) {
                throw;
            } catch (const DbError &) {
                // A generator the engine refused to make: take() falls back for it.
            }
        }
    });
}

int take(Transaction &tr, const QString &table, int count)
{
    const QString t = checkedTable(table);
    count = std::max(1, count);
    const QString generator = generatorOf(t);
    qint64 last = 0;
    try {
        last = addTo(tr, generator, count);
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        return int(highestUsed(tr, t) + 1);
    }
    // Rows written without the generator since it was last raised: jump past them in
    // one step; a program doing the same at once gets values of its own. The
    // journal's history needs no look here: the history trigger moves the generator
    // past every entry written.
    const QVariant max = Query::scalar(tr, QStringLiteral("SELECT MAX(ID) FROM ") + t);
    if (!max.isNull() && last - count + 1 <= max.toLongLong())
        last = addTo(tr, generator, max.toLongLong() - last + count);
    return int(last - count + 1);
}

} // namespace NextId
