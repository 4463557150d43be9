#include "store/idindexes.h"

#include "store/query.h"
#include "store/schemastep.h"
#include "store/transaction.h"

namespace {

// Every table whose rows get their ID from the next-ID rule.
const char *const kTables[] = {"TPNOTA",       "TRUBRICA",    "TCLIENTE", "TBANCHE",
                               "TDESCRIZIONI", "TOPERAZIONI", "TSCADENZE"};

} // namespace

void IdIndexes::add(Transaction &tr)
{
    for (const char *table : kTables) {
        const QString index = QLatin1String(table) + QStringLiteral("_ID_DESC");
        const bool present = Query::scalar(tr,
                                           QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES "
                                                          "WHERE RDB$INDEX_NAME = ?"),
                                           {index})
                                 .toInt() > 0;
        // A table the archive lacks (an old archive) or cannot index: MAX(ID) still
        // works, only slower.
        if (!present)
            schemaStep(tr, [&] {
                Query::run(tr, QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (ID)")
                                   .arg(index, QLatin1String(table)));
            });
    }
}
