#include "store/closingschema.h"

#include "store/query.h"
#include "store/schemastep.h"
#include "store/transaction.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The exception's own text carries the closing date in ISO form, so the program can
// name it in its message whatever the language of the server's messages.
const QString kRefusalName = QStringLiteral("TACCURO_PERIODO_CHIUSO");

// A writer whose snapshot began before the period was closed must still see the
// closing. Every write of TCHIUSURA takes a new VERSIONE from a sequence, and a
// sequence is outside every transaction: when the row the writer sees carries the
// sequence's present value, no closing was written since, and the row is the latest.
// Otherwise (a closing committed since, or one under way or undone) the date is read
// in a transaction of its own, which sees the latest committed one. The usual case
// thus costs no transaction.
const QString kVersionTrigger =
    QStringLiteral("CREATE TRIGGER TCHIUSURA_VERSIONE FOR TCHIUSURA ACTIVE BEFORE INSERT OR UPDATE "
                   "POSITION 0 AS\n"
                   "BEGIN\n"
                   "  NEW.VERSIONE = NEXT VALUE FOR TCHIUSURA_VERSIONE;\n"
                   "END");

const QString kClosingTrigger = QStringLiteral(
    "CREATE TRIGGER TPNOTA_CHIUSURA FOR TPNOTA ACTIVE BEFORE INSERT OR UPDATE OR DELETE "
    "POSITION 0 AS\n"
    "DECLARE VARIABLE FINO DATE;\n"
    "DECLARE VARIABLE VERSIONE BIGINT;\n"
    "BEGIN\n"
    "  SELECT DATA, VERSIONE FROM TCHIUSURA WHERE ID = 1 INTO :FINO, :VERSIONE;\n"
    "  IF (VERSIONE IS DISTINCT FROM GEN_ID(TCHIUSURA_VERSIONE, 0)) THEN\n"
    "    IN AUTONOMOUS TRANSACTION DO\n"
    "      SELECT DATA FROM TCHIUSURA WHERE ID = 1 INTO :FINO;\n"
    "  IF (FINO IS NULL) THEN EXIT;\n"
    "  IF ((INSERTING OR UPDATING) AND NEW.DATA <= FINO) THEN\n"
    "    EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO ' || CAST(FINO AS "
    "VARCHAR(10));\n"
    "  IF ((UPDATING OR DELETING) AND OLD.DATA <= FINO) THEN\n"
    "    EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO ' || CAST(FINO AS "
    "VARCHAR(10));\n"
    "END");

// After the statement, so a refused one leaves no history; in the writer's own
// transaction, so a history row stands or falls with its change.
const QString kHistoryTrigger = QStringLiteral(
    "CREATE TRIGGER TPNOTA_STORICO FOR TPNOTA ACTIVE AFTER INSERT OR UPDATE OR DELETE "
    "POSITION 0 AS\n"
    "DECLARE VARIABLE AZIONE VARCHAR(20);\n"
    "BEGIN\n"
    "  AZIONE = RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE');\n"
    "  IF (INSERTING) THEN BEGIN\n"
    "    IF (AZIONE IS NULL) THEN EXIT;\n"
    "    INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, UTENTE, DESCRIZIONE, CONTROPARTE,\n"
    "      BANCA, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, FUORICASSA, GRUPPO)\n"
    "    VALUES (NEXT VALUE FOR TSTORICO_ID, NEW.ID, :AZIONE, CURRENT_TIMESTAMP, CURRENT_USER,\n"
    "      NEW.DESCRIZIONE, NEW.CONTROPARTE, NEW.BANCA, NEW.CASSAAVERE, NEW.CASSADARE,\n"
    "      NEW.BANCAAVERE, NEW.BANCADARE, NEW.DATA, NEW.TIPO, NEW.FUORICASSA, NEW.GRUPPO);\n"
    "    EXIT;\n"
    "  END\n"
    "  IF (AZIONE IS NULL) THEN BEGIN\n"
    "    IF (UPDATING) THEN AZIONE = 'MODIFICATO'; ELSE AZIONE = 'ELIMINATO';\n"
    "  END\n"
    "  INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, UTENTE, DESCRIZIONE, CONTROPARTE,\n"
    "    BANCA, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, FUORICASSA, GRUPPO)\n"
    "  VALUES (NEXT VALUE FOR TSTORICO_ID, OLD.ID, :AZIONE, CURRENT_TIMESTAMP, CURRENT_USER,\n"
    "    OLD.DESCRIZIONE, OLD.CONTROPARTE, OLD.BANCA, OLD.CASSAAVERE, OLD.CASSADARE,\n"
    "    OLD.BANCAAVERE, OLD.BANCADARE, OLD.DATA, OLD.TIPO, OLD.FUORICASSA, OLD.GRUPPO);\n"
    "END");

} // namespace

namespace ClosingSchema {

void upgrade(Transaction &tr)
{
    auto step = [&tr](const QString &sql) { schemaStep(tr, [&] { Query::run(tr, sql); }); };
    step(QStringLiteral("CREATE TABLE TCHIUSURA (ID INTEGER NOT NULL PRIMARY KEY, DATA DATE, "
                        "MOMENTO TIMESTAMP, VERSIONE BIGINT)"));
    step(QStringLiteral("CREATE SEQUENCE TCHIUSURA_VERSIONE"));
    step(kVersionTrigger);
    // A step of its own at every opening, as the password row: the table's creation
    // must be committed before a row can enter it.
    step(QStringLiteral("INSERT INTO TCHIUSURA (ID) SELECT 1 FROM RDB$DATABASE "
                        "WHERE NOT EXISTS (SELECT 1 FROM TCHIUSURA WHERE ID = 1)"));
    step(QStringLiteral(
        "CREATE TABLE TSTORICO (ID BIGINT NOT NULL, IDPNOTA INTEGER, "
        "AZIONE VARCHAR(20), MOMENTO TIMESTAMP, UTENTE VARCHAR(63), "
        "DESCRIZIONE VARCHAR(255), CONTROPARTE VARCHAR(255), BANCA VARCHAR(255), "
        "CASSAAVERE DOUBLE PRECISION, CASSADARE DOUBLE PRECISION, BANCAAVERE DOUBLE PRECISION, "
        "BANCADARE DOUBLE PRECISION, DATA DATE, TIPO VARCHAR(1), FUORICASSA DOUBLE PRECISION, "
        "GRUPPO VARCHAR(255))"));
    step(QStringLiteral("CREATE SEQUENCE TSTORICO_ID"));
    // No index: each would be one more page that every change of an entry writes
    // (and syncs to disk) at its commit. The history is read for one entry or for
    // the deletions, far less often than entries are written, and it is far smaller
    // than the journal.
    step(QStringLiteral("CREATE EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO'"));
    step(kClosingTrigger);
    step(kHistoryTrigger);
}

QString closedMessage(const QDate &closedUpTo)
{
    return QStringLiteral("Il periodo fino al %1 è chiuso: i movimenti datati fino a quel "
                          "giorno non possono essere aggiunti, modificati né eliminati.")
        .arg(closedUpTo.toString(QStringLiteral("dd/MM/yyyy")));
}

QString readableEngineText(const QString &engineText)
{
    if (!engineText.contains(kRefusalName))
        return engineText;
    static const QRegularExpression date(kRefusalName + QStringLiteral(" (\\d{4}-\\d{2}-\\d{2})"));
    const QRegularExpressionMatch m = date.match(engineText);
    if (!m.hasMatch())
        return engineText;
    const QDate day = QDate::fromString(m.captured(1), Qt::ISODate);
    return day.isValid() ? closedMessage(day) : engineText;
}

} // namespace ClosingSchema
