#include "store/attachmenttables.h"

#include "store/query.h"
#include "store/schemastep.h"

namespace AttachmentTables {

void upgrade(Transaction &tr)
{
    const char *steps[] = {
        "CREATE TABLE TALLEGATI (ID INTEGER NOT NULL PRIMARY KEY, "
        "TABELLA VARCHAR(31) NOT NULL, IDTABELLA INTEGER NOT NULL, NOME VARCHAR(255) NOT NULL, "
        "TIPO VARCHAR(10) NOT NULL, DIMENSIONE BIGINT NOT NULL, IMPRONTA VARCHAR(64) NOT NULL, "
        "DATA TIMESTAMP NOT NULL, CONTENUTO BLOB SUB_TYPE 0)",
        // A document is kept once per owner, whoever adds it; the same index finds an
        // owner's documents and gives the register's marks.
        "CREATE UNIQUE INDEX TALLEGATI_PROPRIETARIO ON TALLEGATI (TABELLA, IDTABELLA, IMPRONTA)",
        // A deleted entry keeps its documents under its ID. Restored under a new ID
        // (its own taken again meanwhile), they follow it: the deletion it undoes names
        // the old ID. Done by the archive, so that every restore brings them along.
        "CREATE TRIGGER TALLEGATI_RIPRISTINO FOR TPNOTA ACTIVE AFTER INSERT POSITION 20 AS\n"
        "DECLARE VARIABLE ORIGINE BIGINT;\n"
        "DECLARE VARIABLE VECCHIO INTEGER;\n"
        "BEGIN\n"
        "  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE') = 'RIPRISTINATO') THEN\n"
        "  BEGIN\n"
        "    ORIGINE = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_ORIGINE') AS BIGINT);\n"
        "    SELECT IDPNOTA FROM TSTORICO WHERE ID = :ORIGINE INTO :VECCHIO;\n"
        "    IF (VECCHIO IS NOT NULL AND VECCHIO <> NEW.ID) THEN\n"
        "      UPDATE TALLEGATI SET IDTABELLA = NEW.ID\n"
        "        WHERE TABELLA = 'TPNOTA' AND IDTABELLA = :VECCHIO;\n"
        "  END\n"
        "END",
    };
    // A step the archive already has is left as it is.
    for (const char *sql : steps)
        schemaStep(tr, [&] { Query::run(tr, QString::fromLatin1(sql)); });
}

} // namespace AttachmentTables
