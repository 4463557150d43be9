#include "store/reconciliationtables.h"

#include "store/query.h"
#include "store/schemastep.h"
#include "store/tdm.h"
#include "store/transaction.h"

namespace ReconciliationTables {

void upgrade(TDM &dm)
{
    // Money in whole cents (BIGINT): what a bank states and what a reconciliation
    // agreed to, exact.
    const char *steps[] = {
        "CREATE TABLE TESTRATTI (IMPORTAZIONE INTEGER NOT NULL PRIMARY KEY, "
        "DATAINIZIALE DATE, SALDOINIZIALE BIGINT, DATAFINALE DATE, SALDOFINALE BIGINT)",
        "CREATE TABLE TESTRATTIMOVIMENTI (IMPORTAZIONE INTEGER NOT NULL, RIGA INTEGER NOT NULL, "
        "DATA DATE, IMPORTO BIGINT NOT NULL, TESTO VARCHAR(255), RIFERIMENTO VARCHAR(255), "
        "CHIAVE VARCHAR(40), PRIMARY KEY (IMPORTAZIONE, RIGA))",
        "CREATE TABLE TRICONCILIAZIONI (ID INTEGER NOT NULL PRIMARY KEY, BANCA VARCHAR(250) "
        "NOT NULL, DATA DATE NOT NULL, SALDO BIGINT NOT NULL, RICONCILIATO BIGINT NOT NULL, "
        "PRECEDENTE INTEGER NOT NULL, IMPORTAZIONE INTEGER, MOMENTO TIMESTAMP, "
        "UTENTE VARCHAR(63))",
        // Each reconciliation follows the one before of its bank: two programs that
        // start from the same one cannot both conclude.
        "CREATE UNIQUE INDEX TRICONCILIAZIONI_SEGUITO ON TRICONCILIAZIONI (BANCA, PRECEDENTE)",
        "CREATE SEQUENCE TACCURO_ID_TRICONCILIAZIONI",
        "CREATE TABLE TRICONCILIATI (RICONCILIAZIONE INTEGER NOT NULL, ID INTEGER NOT NULL, "
        "BANCA VARCHAR(250), DATA DATE, IMPORTO BIGINT, ROTTO TIMESTAMP, MOTIVO VARCHAR(20), "
        "PRIMARY KEY (RICONCILIAZIONE, ID))",
        // An entry is reconciled once; a mark broken since no longer counts.
        "CREATE UNIQUE INDEX TRICONCILIATI_VALIDO ON TRICONCILIATI COMPUTED BY "
        "(CASE WHEN ROTTO IS NULL THEN ID END)",
        "CREATE INDEX TRICONCILIATI_ID ON TRICONCILIATI (ID)",
        "CREATE EXCEPTION TACCURO_RICONCILIATO 'TACCURO_RICONCILIATO'",
        // Whoever writes, a reconciled entry keeps its date, bank and bank amounts, and
        // stays; only the program, once the user agreed, names the entry in the
        // transaction's TACCURO_RICONCILIATO and breaks its mark in the same
        // transaction.
        "CREATE TRIGGER TRICONCILIATI_GUARDIA FOR TPNOTA ACTIVE BEFORE UPDATE OR DELETE "
        "POSITION 20 AS\n"
        "DECLARE r INTEGER;\n"
        "DECLARE guarded SMALLINT = 0;\n"
        "BEGIN\n"
        "  IF (DELETING) THEN guarded = 1;\n"
        "  ELSE IF (OLD.DATA IS DISTINCT FROM NEW.DATA OR OLD.BANCA IS DISTINCT FROM NEW.BANCA "
        "OR OLD.BANCAAVERE IS DISTINCT FROM NEW.BANCAAVERE OR OLD.BANCADARE IS DISTINCT FROM "
        "NEW.BANCADARE) THEN guarded = 1;\n"
        "  IF (guarded = 1) THEN\n"
        "  BEGIN\n"
        "    SELECT FIRST 1 RICONCILIAZIONE FROM TRICONCILIATI WHERE ID = OLD.ID AND ROTTO IS "
        "NULL INTO r;\n"
        "    IF (r IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', "
        "'TACCURO_RICONCILIATO') IS DISTINCT FROM CAST(OLD.ID AS VARCHAR(12))) THEN\n"
        "      EXCEPTION TACCURO_RICONCILIATO 'TACCURO_RICONCILIATO ' || r;\n"
        "  END\n"
        "END",
    };
    // A step the archive already has is left as it is.
    for (const char *sql : steps)
        schemaStep(*dm.TSDatabase, [&] { Query::run(*dm.TSDatabase, QString::fromLatin1(sql)); });
}

QString readableRefusal(const QString &engineText)
{
    if (!engineText.contains(QLatin1String(kRefusalName)))
        return {};
    return QStringLiteral("Il movimento è riconciliato con l'estratto conto della banca: la "
                          "data, la banca, gli importi di banca e l'eliminazione vanno "
                          "confermati dalla Prima Nota, che toglie la riconciliazione. Nulla è "
                          "stato scritto.");
}

} // namespace ReconciliationTables
