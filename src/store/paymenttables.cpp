#include "store/paymenttables.h"

#include "store/query.h"
#include "store/schemastep.h"
#include "store/transaction.h"

namespace PaymentTables {

void upgrade(Transaction &tr)
{
    const char *steps[] = {
        "CREATE TABLE TPAGAMENTI (ID INTEGER NOT NULL PRIMARY KEY, SCADENZA INTEGER NOT NULL, "
        "MOVIMENTO INTEGER NOT NULL, IMPORTO DOUBLE PRECISION NOT NULL)",
        // An entry pays one due date; the register names it from the entry.
        "CREATE UNIQUE INDEX TPAGAMENTI_MOVIMENTO ON TPAGAMENTI (MOVIMENTO)",
        "CREATE INDEX TPAGAMENTI_SCADENZA ON TPAGAMENTI (SCADENZA)",
        "CREATE TABLE TRIPETIZIONI (ID INTEGER NOT NULL PRIMARY KEY, MESI SMALLINT NOT NULL, "
        "INIZIO DATE NOT NULL, FINE DATE, VOLTE INTEGER)",
        "CREATE TABLE TRIPETIZIONISCADENZE (SCADENZA INTEGER NOT NULL PRIMARY KEY, "
        "RIPETIZIONE INTEGER NOT NULL, NUMERO INTEGER NOT NULL)",
        // Each occurrence is made once, even by two programs at the same moment.
        "CREATE UNIQUE INDEX TRIPETIZIONISCADENZE_NUMERO ON TRIPETIZIONISCADENZE "
        "(RIPETIZIONE, NUMERO)",
    };
    for (const char *sql : steps)
        schemaStep(tr, [&] { Query::run(tr, QString::fromLatin1(sql)); });
}

} // namespace PaymentTables
