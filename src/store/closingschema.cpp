#include "store/closingschema.h"

#include "store/dberror.h"
#include "store/journalcolumns.h"
#include "store/query.h"
#include "store/schemastep.h"
#include "store/transaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QVector>

#include <pwd.h>
#include <unistd.h>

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

// The entry's columns as a history row keeps them: the journal's own but its ID,
// which the history names IDPNOTA.
QStringList entryColumns(const QString &row = {})
{
    QStringList columns;
    const QStringList names = JournalColumns::names();
    for (int i = 0; i < names.size(); ++i)
        if (i != JournalColumns::Id)
            columns << (row.isEmpty() ? names[i] : row + QLatin1Char('.') + names[i]);
    return columns;
}

// `items` on two lines, the second from `breakAt` on.
QString twoLines(const QStringList &items, int breakAt, const QString &indent)
{
    return items.mid(0, breakAt).join(QStringLiteral(", ")) + QStringLiteral(",\n") + indent +
           items.mid(breakAt).join(QStringLiteral(", "));
}

// The history row of one write, the entry as `row` (NEW or OLD) holds it, with who wrote
// it when `whoColumns` is given. Laid out, blank for blank, as the triggers made so far:
// the opening compares a trigger's source with this text.
QString historyInsert(const QString &row, int indent, const char *whoColumns = nullptr,
                      const char *whoValues = nullptr)
{
    const QString lead(indent, QLatin1Char(' '));
    const QString more(indent + 2, QLatin1Char(' '));
    QString sql = lead +
                  QStringLiteral("INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, "
                                 "UTENTE, ") +
                  twoLines(entryColumns(), 2, more);
    if (whoColumns)
        sql += QStringLiteral(",\n") + more + QLatin1String(whoColumns);
    sql += QStringLiteral(")\n") + lead + QStringLiteral("VALUES (NEXT VALUE FOR TSTORICO_ID, ") +
           row + QStringLiteral(".ID, :AZIONE, CURRENT_TIMESTAMP, CURRENT_USER,\n") + more +
           twoLines(entryColumns(row), 5, more);
    if (whoValues)
        sql += QStringLiteral(",\n    ") + QLatin1String(whoValues);
    return sql + QStringLiteral(");\n");
}

// The closing trigger as the first releases made it, upgraded once to the one below.
const QString kClosingTriggerV1 = QStringLiteral(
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

// The history trigger as the first releases made it, upgraded once to the one below.
const QString kHistoryTriggerV1 =
    QStringLiteral("CREATE TRIGGER TPNOTA_STORICO FOR TPNOTA ACTIVE AFTER INSERT OR UPDATE OR "
                   "DELETE POSITION 0 AS\n"
                   "DECLARE VARIABLE AZIONE VARCHAR(20);\n"
                   "BEGIN\n"
                   "  AZIONE = RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE');\n"
                   "  IF (INSERTING) THEN BEGIN\n"
                   "    IF (AZIONE IS NULL) THEN EXIT;\n") +
    historyInsert(QStringLiteral("NEW"), 4) +
    QStringLiteral("    EXIT;\n"
                   "  END\n"
                   "  IF (AZIONE IS NULL) THEN BEGIN\n"
                   "    IF (UPDATING) THEN AZIONE = 'MODIFICATO'; ELSE AZIONE = 'ELIMINATO';\n"
                   "  END\n") +
    historyInsert(QStringLiteral("OLD"), 2) + QStringLiteral("END");

// Refuses an entry without a date while a period is closed (it could not be told
// whether it lies in it), as well as any write dated on or before the closing.
const QString kClosingTrigger = QStringLiteral(
    "CREATE OR ALTER TRIGGER TPNOTA_CHIUSURA FOR TPNOTA ACTIVE BEFORE INSERT OR UPDATE OR "
    "DELETE POSITION 0 AS\n"
    "DECLARE VARIABLE FINO DATE;\n"
    "DECLARE VARIABLE VERSIONE BIGINT;\n"
    "BEGIN\n"
    "  SELECT DATA, VERSIONE FROM TCHIUSURA WHERE ID = 1 INTO :FINO, :VERSIONE;\n"
    "  IF (VERSIONE IS DISTINCT FROM GEN_ID(TCHIUSURA_VERSIONE, 0)) THEN\n"
    "    IN AUTONOMOUS TRANSACTION DO\n"
    "      SELECT DATA FROM TCHIUSURA WHERE ID = 1 INTO :FINO;\n"
    "  IF (FINO IS NULL) THEN EXIT;\n"
    "  IF ((INSERTING OR UPDATING) AND NEW.DATA IS NULL) THEN\n"
    "    EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_SENZA_DATA ' || CAST(FINO AS VARCHAR(10));\n"
    "  IF ((INSERTING OR UPDATING) AND NEW.DATA <= FINO) THEN\n"
    "    EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO ' || CAST(FINO AS "
    "VARCHAR(10));\n"
    "  IF ((UPDATING OR DELETING) AND OLD.DATA <= FINO) THEN\n"
    "    EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO ' || CAST(FINO AS "
    "VARCHAR(10));\n"
    "END");

// The history row's columns after those of the entry: who wrote it and from where.
// The program names the system's user and machine in its session's context; the
// address is the engine's own word on a server archive (NULL embedded).
#define TACCURO_WHO_COLUMNS "UTENTESO, MACCHINA, INDIRIZZO, ORIGINE"
#define TACCURO_WHO_VALUES                                                                         \
    "RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_UTENTE'),\n"                                         \
    "    COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_MACCHINA'),\n"                          \
    "      RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST')),\n"                                           \
    "    RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), :ORIGINE"

// After the statement, so a refused one leaves no history; in the writer's own
// transaction, so a history row stands or falls with its change. It takes only the
// program's words for the action, each for its own kind of write (a deletion named a
// restore would vanish from the deleted entries), and moves the journal's generator
// past every entry written, so that no ID is given twice whoever wrote it.
const QString kHistoryTrigger =
    QStringLiteral(
        "CREATE OR ALTER TRIGGER TPNOTA_STORICO FOR TPNOTA ACTIVE AFTER INSERT OR UPDATE OR "
        "DELETE POSITION 0 AS\n"
        "DECLARE VARIABLE AZIONE VARCHAR(255);\n"
        "DECLARE VARIABLE ORIGINE BIGINT;\n"
        "DECLARE VARIABLE NUMERO BIGINT;\n"
        "BEGIN\n"
        "  AZIONE = RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE');\n"
        "  IF (INSERTING) THEN BEGIN\n"
        "    IF (NEW.ID > GEN_ID(TACCURO_ID_TPNOTA, 0)) THEN\n"
        "      NUMERO = GEN_ID(TACCURO_ID_TPNOTA, NEW.ID - GEN_ID(TACCURO_ID_TPNOTA, 0));\n"
        "    IF (AZIONE IS NULL) THEN EXIT;\n"
        "    IF (AZIONE NOT IN ('IMPORTATO', 'RIPRISTINATO')) THEN\n"
        "      EXCEPTION TACCURO_AZIONE_IGNOTA 'TACCURO_AZIONE_IGNOTA ' || AZIONE;\n"
        "    IF (AZIONE = 'RIPRISTINATO') THEN\n"
        "      ORIGINE = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_ORIGINE') AS "
        "BIGINT);\n") +
    historyInsert(QStringLiteral("NEW"), 4, TACCURO_WHO_COLUMNS, TACCURO_WHO_VALUES) +
    QStringLiteral("    EXIT;\n"
                   "  END\n"
                   "  IF (AZIONE IS NULL) THEN BEGIN\n"
                   "    IF (UPDATING) THEN AZIONE = 'MODIFICATO'; ELSE AZIONE = 'ELIMINATO';\n"
                   "  END\n"
                   "  IF ((UPDATING AND AZIONE NOT IN ('MODIFICATO', 'IMPORTATO')) OR\n"
                   "      (DELETING AND AZIONE <> 'ELIMINATO')) THEN\n"
                   "    EXCEPTION TACCURO_AZIONE_IGNOTA 'TACCURO_AZIONE_IGNOTA ' || AZIONE;\n") +
    historyInsert(QStringLiteral("OLD"), 2, TACCURO_WHO_COLUMNS, TACCURO_WHO_VALUES) +
    QStringLiteral("END");

// Every move of the closing date, by the program or by a plain statement, leaves a
// row in TCHIUSURE with who did it and from where.
const QString kClosingsTrigger = QStringLiteral(
    "CREATE OR ALTER TRIGGER TCHIUSURA_STORICO FOR TCHIUSURA ACTIVE AFTER INSERT OR UPDATE OR "
    "DELETE POSITION 0 AS\n"
    "DECLARE VARIABLE PRIMA DATE;\n"
    "DECLARE VARIABLE DOPO DATE;\n"
    "DECLARE VARIABLE AZIONE VARCHAR(20);\n"
    "BEGIN\n"
    "  IF (NOT INSERTING) THEN PRIMA = OLD.DATA;\n"
    "  IF (NOT DELETING) THEN DOPO = NEW.DATA;\n"
    "  IF (PRIMA IS NOT DISTINCT FROM DOPO) THEN EXIT;\n"
    "  AZIONE = 'RIAPERTO';\n"
    "  IF (DOPO IS NOT NULL AND (PRIMA IS NULL OR DOPO > PRIMA)) THEN AZIONE = 'CHIUSO';\n"
    "  INSERT INTO TCHIUSURE (ID, AZIONE, DATA, PRECEDENTE, MOMENTO, UTENTE, UTENTESO,\n"
    "    MACCHINA, INDIRIZZO, TRANSAZIONE)\n"
    "  VALUES (NEXT VALUE FOR TCHIUSURE_ID,\n"
    "    :AZIONE, :DOPO, :PRIMA, CURRENT_TIMESTAMP, CURRENT_USER,\n"
    "    RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_UTENTE'),\n"
    "    COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'TACCURO_MACCHINA'),\n"
    "      RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST')),\n"
    "    RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), CURRENT_TRANSACTION);\n"
    "END");

#undef TACCURO_WHO_COLUMNS
#undef TACCURO_WHO_VALUES

// The history and the closings only grow: a row may be neither deleted nor changed,
// except that the program writes its keyed hash once into a row without one.
QString appendOnlyTrigger(const QString &name, const QString &table, const QStringList &columns)
{
    QStringList same;
    for (const QString &c : columns)
        same << QStringLiteral("NEW.%1 IS NOT DISTINCT FROM OLD.%1").arg(c);
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE BEFORE UPDATE OR DELETE "
                          "POSITION 0 AS\n"
                          "BEGIN\n"
                          "  IF (UPDATING AND OLD.IMPRONTA IS NULL AND\n    %3) THEN EXIT;\n"
                          "  EXCEPTION TACCURO_STORICO_FISSO 'TACCURO_STORICO_FISSO %2';\n"
                          "END")
        .arg(name, table, same.join(QStringLiteral(" AND\n    ")));
}

const QStringList kHistoryColumns = ClosingSchema::historyColumns();
const QStringList kClosingColumns = {QStringLiteral("ID"),        QStringLiteral("AZIONE"),
                                     QStringLiteral("DATA"),      QStringLiteral("PRECEDENTE"),
                                     QStringLiteral("MOMENTO"),   QStringLiteral("UTENTE"),
                                     QStringLiteral("UTENTESO"),  QStringLiteral("MACCHINA"),
                                     QStringLiteral("INDIRIZZO"), QStringLiteral("TRANSAZIONE")};

struct TriggerDef
{
    QString name;
    QString sql;            // as the program makes it now
    QStringList oldSources; // as earlier releases made it, upgraded once
    QString table;
};

QString createAsPlain(const QString &sql)
{
    QString plain = sql;
    plain.replace(QStringLiteral("CREATE OR ALTER TRIGGER"), QStringLiteral("CREATE TRIGGER"));
    return plain;
}

// The source the engine keeps of a trigger: its text from "AS" on.
QString sourceOf(const QString &createSql)
{
    const int at = createSql.indexOf(QStringLiteral(" AS\n"));
    return at < 0 ? QString() : createSql.mid(at + 1).trimmed();
}

QVector<TriggerDef> triggerDefs()
{
    return {
        {QStringLiteral("TCHIUSURA_VERSIONE"), kVersionTrigger, {}, QStringLiteral("TCHIUSURA")},
        {QStringLiteral("TPNOTA_CHIUSURA"),
         kClosingTrigger,
         {sourceOf(kClosingTriggerV1)},
         QStringLiteral("TPNOTA")},
        {QStringLiteral("TPNOTA_STORICO"),
         kHistoryTrigger,
         {sourceOf(kHistoryTriggerV1)},
         QStringLiteral("TPNOTA")},
        {QStringLiteral("TCHIUSURA_STORICO"), kClosingsTrigger, {}, QStringLiteral("TCHIUSURA")},
        {QStringLiteral("TSTORICO_FISSO"),
         appendOnlyTrigger(QStringLiteral("TSTORICO_FISSO"), QStringLiteral("TSTORICO"),
                           kHistoryColumns),
         {},
         QStringLiteral("TSTORICO")},
        {QStringLiteral("TCHIUSURE_FISSO"),
         appendOnlyTrigger(QStringLiteral("TCHIUSURE_FISSO"), QStringLiteral("TCHIUSURE"),
                           kClosingColumns),
         {},
         QStringLiteral("TCHIUSURE")},
    };
}

struct TriggerState
{
    bool present = false;
    bool active = false;
    QString source;
    QString table;
};

TriggerState stateOf(Transaction &tr, const QString &name)
{
    TriggerState st;
    Query q(tr, QStringLiteral("SELECT RDB$TRIGGER_SOURCE, RDB$TRIGGER_INACTIVE, "
                               "RDB$RELATION_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"));
    q.bindAll({name});
    q.execute();
    if (!q.next())
        return st;
    st.present = true;
    st.source = q.value(0).toString().trimmed();
    st.active = q.value(1).isNull() || q.value(1).toInt() == 0;
    st.table = q.value(2).toString().trimmed();
    return st;
}

bool tableExists(Transaction &tr, const QString &table)
{
    return Query::scalar(tr,
                         QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                         {table})
        .isValid();
}

// Restores that earlier releases wrote name no deletion: each brought back the
// deletion just before it under the same ID. Written down once, before the history
// becomes append-only, so that a history mixing two entries under one ID still tells
// which deletion each restore undid.
void nameRestoredDeletions(Transaction &tr)
{
    QVector<QPair<qint64, qint64>> links;
    {
        Query q(tr, QStringLiteral("SELECT ID, IDPNOTA, AZIONE FROM TSTORICO ORDER BY IDPNOTA, "
                                   "ID"));
        q.execute();
        qint64 lastId = 0;
        qint64 lastEntry = 0;
        QString lastAction;
        bool have = false;
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            const qint64 entry = q.value(1).toLongLong();
            const QString action = q.value(2).toString();
            if (have && entry == lastEntry && action == QLatin1String(ClosingSchema::kRestored) &&
                lastAction == QLatin1String(ClosingSchema::kDeleted))
                links.append({id, lastId});
            lastId = id;
            lastEntry = entry;
            lastAction = action;
            have = true;
        }
    }
    for (const auto &[restore, deletion] : links)
        Query::run(tr, QStringLiteral("UPDATE TSTORICO SET ORIGINE = ? WHERE ID = ?"),
                   {deletion, restore});
}

} // namespace

namespace ClosingSchema {

void upgrade(Transaction &tr)
{
    auto step = [&tr](const QString &sql) { return schemaStep(tr, [&] { Query::run(tr, sql); }); };
    // The first opening by a release that keeps the history tamper-evident: what the
    // earlier releases made is taken as it is and brought up to date. From then on a
    // trigger missing, inactive or changed is the archive's alteration, reported at
    // the opening and never made again in silence.
    const bool firstSealed = !tableExists(tr, QStringLiteral("TSIGILLO"));
    step(QStringLiteral("CREATE TABLE TCHIUSURA (ID INTEGER NOT NULL PRIMARY KEY, DATA DATE, "
                        "MOMENTO TIMESTAMP, VERSIONE BIGINT)"));
    step(QStringLiteral("CREATE SEQUENCE TCHIUSURA_VERSIONE"));
    if (firstSealed)
        step(createAsPlain(kVersionTrigger));
    // A step of its own at every opening, as the password row: the table's creation
    // must be committed before a row can enter it.
    step(QStringLiteral("INSERT INTO TCHIUSURA (ID) SELECT 1 FROM RDB$DATABASE "
                        "WHERE NOT EXISTS (SELECT 1 FROM TCHIUSURA WHERE ID = 1)"));
    step(QStringLiteral("ALTER TABLE TCHIUSURA ADD RIAPERTURA VARCHAR(250)"));
    step(QStringLiteral(
        "CREATE TABLE TSTORICO (ID BIGINT NOT NULL, IDPNOTA INTEGER, "
        "AZIONE VARCHAR(20), MOMENTO TIMESTAMP, UTENTE VARCHAR(63), "
        "DESCRIZIONE VARCHAR(255), CONTROPARTE VARCHAR(255), BANCA VARCHAR(255), "
        "CASSAAVERE DOUBLE PRECISION, CASSADARE DOUBLE PRECISION, BANCAAVERE DOUBLE PRECISION, "
        "BANCADARE DOUBLE PRECISION, DATA DATE, TIPO VARCHAR(1), FUORICASSA DOUBLE PRECISION, "
        "GRUPPO VARCHAR(255))"));
    step(QStringLiteral("CREATE SEQUENCE TSTORICO_ID"));
    step(QStringLiteral("ALTER TABLE TSTORICO ADD UTENTESO VARCHAR(63), ADD MACCHINA "
                        "VARCHAR(255), ADD INDIRIZZO VARCHAR(255), ADD ORIGINE BIGINT, "
                        "ADD IMPRONTA VARCHAR(64)"));
    // The history is read for one entry ("Storico"), for the deletions of a period
    // ("Movimenti eliminati") and by the next-ID rule for its highest entry: one key
    // each, at the price of a few index pages written with every change of an entry.
    // The keyed chain reads and seals the rows in the order of their ID.
    step(QStringLiteral("ALTER TABLE TSTORICO ADD CONSTRAINT TSTORICO_PK PRIMARY KEY (ID)"));
    step(QStringLiteral("CREATE DESCENDING INDEX TSTORICO_IDPNOTA ON TSTORICO (IDPNOTA)"));
    step(QStringLiteral("CREATE INDEX TSTORICO_AZIONE_DATA ON TSTORICO (AZIONE, DATA)"));
    step(QStringLiteral("CREATE INDEX TSTORICO_ORIGINE ON TSTORICO (ORIGINE)"));
    step(QStringLiteral("CREATE TABLE TCHIUSURE (ID BIGINT NOT NULL PRIMARY KEY, "
                        "AZIONE VARCHAR(20), DATA DATE, PRECEDENTE DATE, MOMENTO TIMESTAMP, "
                        "UTENTE VARCHAR(63), UTENTESO VARCHAR(63), MACCHINA VARCHAR(255), "
                        "INDIRIZZO VARCHAR(255), IMPRONTA VARCHAR(64), TRANSAZIONE BIGINT)"));
    step(QStringLiteral("CREATE SEQUENCE TCHIUSURE_ID"));
    step(QStringLiteral("CREATE EXCEPTION TACCURO_PERIODO_CHIUSO 'TACCURO_PERIODO_CHIUSO'"));
    step(QStringLiteral("CREATE EXCEPTION TACCURO_AZIONE_IGNOTA 'TACCURO_AZIONE_IGNOTA'"));
    step(QStringLiteral("CREATE EXCEPTION TACCURO_STORICO_FISSO 'TACCURO_STORICO_FISSO'"));
    if (firstSealed) {
        schemaStep(tr, [&] { nameRestoredDeletions(tr); });
        for (const TriggerDef &t : triggerDefs()) {
            const TriggerState st = stateOf(tr, t.name);
            if (!st.present)
                step(createAsPlain(t.sql));
            else if (t.oldSources.contains(st.source))
                step(t.sql);
        }
        // Last: its presence says that everything above was made.
        step(QStringLiteral("CREATE TABLE TSIGILLO (ID INTEGER NOT NULL PRIMARY KEY, "
                            "SALE VARCHAR(64), CHIAVE VARCHAR(128), VERIFICA VARCHAR(64), "
                            "FINESTORICO BIGINT, RIGHESTORICO BIGINT, ULTIMOSTORICO "
                            "VARCHAR(64), FINECHIUSURE BIGINT, RIGHECHIUSURE BIGINT, "
                            "ULTIMACHIUSURA VARCHAR(64), DATACHIUSURA DATE, VERIFICATO BIGINT, "
                            "ALTERATI VARCHAR(4000), SIGILLO VARCHAR(64), "
                            "ALTERAZIONE VARCHAR(4000))"));
    }
    step(QStringLiteral("ALTER TABLE TSIGILLO ADD RIAPERTURA VARCHAR(64)"));
}

void nameSession(Transaction &tr)
{
    // The account the program runs as, not what the environment claims.
    const passwd *account = getpwuid(geteuid());
    const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString();
    const QString machine = QSysInfo::machineHostName();
    const auto set = [&tr](const char *name, const QString &value, int limit) {
        try {
            Query::scalar(tr,
                          QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', "
                                         "CAST(? AS VARCHAR(255))) FROM RDB$DATABASE")
                              .arg(QLatin1String(name)),
                          {value.isEmpty() ? QVariant() : QVariant(value.left(limit))});
        } catch (const ConnectionLostError &) {
            throw;
        } catch (const DbError &) {
        }
    };
    set(kUserVariable, user, 63);
    set(kMachineVariable, machine, 255);
}

QStringList triggerProblems(Transaction &tr)
{
    QStringList problems;
    for (const TriggerDef &t : triggerDefs()) {
        const TriggerState st = stateOf(tr, t.name);
        if (!st.present)
            problems << QStringLiteral("il trigger %1 della tabella %2 è stato eliminato")
                            .arg(t.name, t.table);
        else if (st.source != sourceOf(t.sql) || st.table != t.table)
            problems << QStringLiteral("il trigger %1 della tabella %2 è stato modificato")
                            .arg(t.name, t.table);
        else if (!st.active)
            problems << QStringLiteral("il trigger %1 della tabella %2 è stato disattivato")
                            .arg(t.name, t.table);
    }
    return problems;
}

// Built at each call: the seal's own table of columns is made from it before main().
QStringList historyColumns()
{
    return QStringList{QStringLiteral("ID"), QStringLiteral("IDPNOTA"), QStringLiteral("AZIONE"),
                       QStringLiteral("MOMENTO"), QStringLiteral("UTENTE")} +
           entryColumns() +
           QStringList{QStringLiteral("UTENTESO"), QStringLiteral("MACCHINA"),
                       QStringLiteral("INDIRIZZO"), QStringLiteral("ORIGINE")};
}

QString closedMessage(const QDate &closedUpTo)
{
    return QStringLiteral("Il periodo fino al %1 è chiuso: i movimenti datati fino a quel "
                          "giorno non possono essere aggiunti, modificati né eliminati.")
        .arg(closedUpTo.toString(QStringLiteral("dd/MM/yyyy")));
}

QString readableEngineText(const QString &engineText)
{
    static const QRegularExpression undated(QStringLiteral("TACCURO_SENZA_DATA "
                                                           "(\\d{4}-\\d{2}-\\d{2})"));
    if (const QRegularExpressionMatch m = undated.match(engineText); m.hasMatch())
        return QStringLiteral("Il periodo fino al %1 è chiuso: un movimento senza data non "
                              "può essere scritto, perché non si saprebbe se cade nel periodo "
                              "chiuso.")
            .arg(QDate::fromString(m.captured(1), Qt::ISODate)
                     .toString(QStringLiteral("dd/MM/yyyy")));
    if (engineText.contains(QLatin1String("TACCURO_AZIONE_IGNOTA")))
        return QStringLiteral("L'azione indicata per lo storico (TACCURO_AZIONE) non è una di "
                              "quelle del programma o non vale per questa scrittura: nulla è "
                              "stato scritto.");
    if (engineText.contains(QLatin1String("TACCURO_STORICO_FISSO")))
        return QStringLiteral("Lo storico non può essere modificato né cancellato: nulla è "
                              "stato scritto.");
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
