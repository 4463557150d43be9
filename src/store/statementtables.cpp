#include "statementtables.h"

#include "store/query.h"
#include "store/schemastep.h"
#include "store/tdm.h"
#include "store/transaction.h"

namespace StatementTables {

void upgrade(TDM &dm)
{
    const char *steps[] = {
        "CREATE TABLE TIMPORTAZIONI (ID INTEGER NOT NULL PRIMARY KEY, DATA TIMESTAMP, "
        "BANCA VARCHAR(250), NOMEFILE VARCHAR(255), FORMATO VARCHAR(20), IMPORTATI INTEGER, "
        "SCARTATI INTEGER)",
        "CREATE TABLE TIMPORTATI (IMPORTAZIONE INTEGER NOT NULL, ID INTEGER NOT NULL, "
        "CHIAVE VARCHAR(40) NOT NULL, RIFERIMENTO VARCHAR(255), IMPRONTA VARCHAR(40))",
        // One movement of one bank is written once, whoever imports it.
        "CREATE UNIQUE INDEX TIMPORTATI_CHIAVE ON TIMPORTATI (CHIAVE)",
        "CREATE INDEX TIMPORTATI_IMPORTAZIONE ON TIMPORTATI (IMPORTAZIONE)",
        "CREATE TABLE TIMPORTAZIONICSV (BANCA VARCHAR(250) NOT NULL, OPZIONI VARCHAR(500))",
        // An import reads the bank's entries for its duplicates and its proposals.
        "CREATE INDEX TPNOTA_BANCA ON TPNOTA (BANCA)",
    };
    // A step the archive already has is left as it is.
    for (const char *sql : steps)
        schemaStep(*dm.TSDatabase, [&] { Query::run(*dm.TSDatabase, QString::fromLatin1(sql)); });
}

} // namespace StatementTables
