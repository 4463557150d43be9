#include "journalcore/closedperiod.h"
#include "journalcore/entryhistory.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

const QString kInsert =
    QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE) VALUES (?, ?, ?, ?)");

} // namespace

// What the history keeps of each entry, and that no entry ever takes another's ID or
// history, on the real archive with the program's connection and plain statements.
class EntryHistoryTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    // A new entry as the editors write one: its ID from the next-ID rule.
    qint64 addEntry(const QDate &day, const QString &text)
    {
        const qint64 id = dm->ProssimoID(QStringLiteral("TPNOTA"));
        Query::run(*dm->TSTPNota, kInsert, {id, day, text, 10.0});
        dm->TSTPNota->commit();
        return id;
    }
    void run(const QString &sql, const QVariantList &params = {})
    {
        Query::run(*dm->TSTPNota, sql, params);
        dm->TSTPNota->commit();
    }
    void reopenArchive()
    {
        dm.reset();
        dm = std::make_unique<TDM>(folder(), user);
        openSession();
    }
    // An isql session as SYSDBA on the archive (the program's connection let go).
    QString isql(const QString &script)
    {
        const QString password = dm->settings().adminPassword();
        const QString admin = dm->settings().adminUser();
        dm.reset();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("isql-fb", {"-q", "-user", admin, "-password", password, archive()});
        EXPECT_TRUE(p.waitForStarted(5000));
        p.write(script.toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromLocal8Bit(p.readAll());
    }
};

TEST_F(EntryHistoryTest, TheHighestEntryDeletedLeavesItsIdUnusedForEver)
{
    const qint64 first = addEntry(d(2024, 5, 1), "Prima");
    const qint64 highest = addEntry(d(2024, 5, 2), "Ultima");
    run("DELETE FROM TPNOTA WHERE ID = ?", {highest});
    const qint64 next = addEntry(d(2024, 5, 3), "Nuova");
    EXPECT_GT(next, highest);
    // A plain statement's entry above the rule's numbers, gone at once, owns its ID
    // too; and so does each ID once the archive is opened again.
    run("INSERT INTO TPNOTA (ID, DATA) VALUES (500, '2024-05-04')");
    run("DELETE FROM TPNOTA WHERE ID = 500");
    EXPECT_GT(addEntry(d(2024, 5, 5), "Dopo"), 500);
    reopenArchive();
    EXPECT_GT(dm->ProssimoID("TPNOTA"), 501);
    // The deleted entry's history stays its own: the new entry has none.
    EXPECT_TRUE(EntryHistory(*dm).ofEntry(next).isEmpty());
    EXPECT_EQ(EntryHistory(*dm).deletedIn(d(2024, 1, 1), d(2024, 12, 31)).size(), 2);
    EXPECT_LT(first, highest);
}

TEST_F(EntryHistoryTest, AnOldHistoryMixingTwoEntriesUnderOneIdTellsThemApart)
{
    // As an earlier release left it: entry 30 deleted, its ID given to a new entry,
    // changed and deleted in turn; entry 31 deleted and restored, which wrote no link.
    const QString row = "INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, DATA, DESCRIZIONE) "
                        "VALUES (NEXT VALUE FOR TSTORICO_ID, ?, ?, ?, ?)";
    run(row, {30, "ELIMINATO", d(2024, 2, 1), "Primo"});
    run(row, {30, "MODIFICATO", d(2024, 3, 1), "Secondo"});
    run(row, {30, "ELIMINATO", d(2024, 3, 2), "Secondo bis"});
    run(row, {31, "ELIMINATO", d(2024, 2, 5), "Terzo"});
    run(row, {31, "RIPRISTINATO", d(2024, 2, 5), "Terzo"});
    run("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE) VALUES (31, '2024-02-05', 'Terzo')");
    dm.reset();
    // The archive before this release: no seal, a history that could be changed.
    exec(archive(), "DROP TABLE TSIGILLO");
    exec(archive(), "DROP TRIGGER TSTORICO_FISSO");
    reopenArchive();
    EXPECT_EQ(firstRow(archive(), "SELECT R.ORIGINE - D.ID FROM TSTORICO R JOIN TSTORICO D ON "
                                  "D.IDPNOTA = 31 AND D.AZIONE = 'ELIMINATO' WHERE R.AZIONE = "
                                  "'RIPRISTINATO'")
                  .value(0),
              0);

    const QVector<HistoryRow> deleted = EntryHistory(*dm).deletedIn(d(2024, 1, 1), d(2024, 12, 31));
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(deleted[0].descrizione, "Primo");
    EXPECT_EQ(deleted[1].descrizione, "Secondo bis");
    // The first one's ID is another entry's history now: it comes back under a new
    // one; the second takes its own back.
    EntryHistory restorer(*dm);
    ASSERT_EQ(restorer.restore(deleted[0]), EntryHistory::Outcome::Restored);
    EXPECT_NE(restorer.restoredId(), 30);
    EXPECT_TRUE(user->notices.value(0).contains("con il nuovo ID")) << user->notices.join('\n');
    ASSERT_EQ(restorer.restore(deleted[1]), EntryHistory::Outcome::Restored);
    EXPECT_EQ(restorer.restoredId(), 30);
    EXPECT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(EntryHistory(*dm).deletedIn(d(2024, 1, 1), d(2024, 12, 31)).isEmpty());
    // Each entry's history is its own life.
    const QVector<HistoryRow> second = EntryHistory(*dm).ofEntry(30);
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0].descrizione, "Secondo");
    EXPECT_EQ(second[2].action, ClosingSchema::kRestored);
    EXPECT_EQ(EntryHistory(*dm).ofEntry(31).size(), 2);
}

// An archive as the earlier release left it: its history trigger as that release made
// it, no seal, no closings' table. The first opening brings it up to date, and from
// then on finds nothing to report.
TEST_F(EntryHistoryTest, AnArchiveOfTheEarlierReleaseGetsTheNewTriggersOnce)
{
    dm.reset();
    for (const char *sql : {"DROP TABLE TSIGILLO", "DROP TRIGGER TSTORICO_FISSO",
                            "DROP TRIGGER TCHIUSURE_FISSO", "DROP TRIGGER TCHIUSURA_STORICO"})
        exec(archive(), sql);
    exec(archive(),
         "CREATE OR ALTER TRIGGER TPNOTA_STORICO FOR TPNOTA ACTIVE AFTER INSERT OR UPDATE OR "
         "DELETE POSITION 0 AS\n"
         "DECLARE VARIABLE AZIONE VARCHAR(20);\n"
         "BEGIN\n"
         "  AZIONE = RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE');\n"
         "  IF (INSERTING) THEN BEGIN\n"
         "    IF (AZIONE IS NULL) THEN EXIT;\n"
         "    INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, UTENTE, DESCRIZIONE, "
         "CONTROPARTE,\n"
         "      BANCA, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, FUORICASSA, "
         "GRUPPO)\n"
         "    VALUES (NEXT VALUE FOR TSTORICO_ID, NEW.ID, :AZIONE, CURRENT_TIMESTAMP, "
         "CURRENT_USER,\n"
         "      NEW.DESCRIZIONE, NEW.CONTROPARTE, NEW.BANCA, NEW.CASSAAVERE, NEW.CASSADARE,\n"
         "      NEW.BANCAAVERE, NEW.BANCADARE, NEW.DATA, NEW.TIPO, NEW.FUORICASSA, NEW.GRUPPO);\n"
         "    EXIT;\n"
         "  END\n"
         "  IF (AZIONE IS NULL) THEN BEGIN\n"
         "    IF (UPDATING) THEN AZIONE = 'MODIFICATO'; ELSE AZIONE = 'ELIMINATO';\n"
         "  END\n"
         "  INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, UTENTE, DESCRIZIONE, "
         "CONTROPARTE,\n"
         "    BANCA, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, FUORICASSA, "
         "GRUPPO)\n"
         "  VALUES (NEXT VALUE FOR TSTORICO_ID, OLD.ID, :AZIONE, CURRENT_TIMESTAMP, "
         "CURRENT_USER,\n"
         "    OLD.DESCRIZIONE, OLD.CONTROPARTE, OLD.BANCA, OLD.CASSAAVERE, OLD.CASSADARE,\n"
         "    OLD.BANCAAVERE, OLD.BANCADARE, OLD.DATA, OLD.TIPO, OLD.FUORICASSA, OLD.GRUPPO);\n"
         "END");
    reopenArchive();
    EXPECT_EQ(ClosingSchema::triggerProblems(*dm->TSDatabase), QStringList());
    run(kInsert, {60, d(2024, 8, 1), "Uno", 1.0});
    try {
        run("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_TRANSACTION', "
            "'TACCURO_AZIONE', 'PIPPO'); DELETE FROM TPNOTA WHERE ID = 60; END");
        ADD_FAILURE() << "a word not the program's passed";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith("L'azione indicata per lo storico"))
            << e.message().toStdString();
    }
    dm->TSTPNota->rollback();
    dm->TSTPNota->start();
    // Made once: a trigger changed later is reported, not made again.
    dm.reset();
    exec(archive(), "ALTER TRIGGER TCHIUSURA_STORICO INACTIVE");
    reopenArchive();
    EXPECT_EQ(ClosingSchema::triggerProblems(*dm->TSDatabase),
              QStringList({"il trigger TCHIUSURA_STORICO della tabella TCHIUSURA è stato "
                           "disattivato"}));
}

TEST_F(EntryHistoryTest, TheTriggersTakeOnlyTheProgramsWordsAndDatedEntriesWhileClosed)
{
    run(kInsert, {40, d(2024, 6, 1), "Uno", 1.0});
    const auto withAction = [&](const QString &action, const QString &sql) {
        try {
            Query::scalar(*dm->TSTPNota,
                          "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE', ?) FROM "
                          "RDB$DATABASE",
                          {action});
            Query::run(*dm->TSTPNota, sql);
            dm->TSTPNota->commit();
            return QString();
        } catch (const DbError &e) {
            dm->TSTPNota->rollback();
            dm->TSTPNota->start();
            return ClosingSchema::readableEngineText(e.message());
        }
    };
    struct Case
    {
        const char *action;
        const char *sql;
        bool refused;
    };
    const Case cases[] = {
        {"RIPRISTINATO", "DELETE FROM TPNOTA WHERE ID = 40", true}, // a disguised deletion
        {"IMPORTATO", "DELETE FROM TPNOTA WHERE ID = 40", true},
        {"QUALUNQUE", "UPDATE TPNOTA SET CASSAAVERE = 2 WHERE ID = 40", true},
        {"ELIMINATO", "INSERT INTO TPNOTA (ID, DATA) VALUES (41, '2024-06-02')", true},
        {"RIPRISTINATO", "UPDATE TPNOTA SET CASSAAVERE = 3 WHERE ID = 40", true},
        {"MODIFICATO", "UPDATE TPNOTA SET CASSAAVERE = 4 WHERE ID = 40", false},
        {"IMPORTATO", "INSERT INTO TPNOTA (ID, DATA) VALUES (42, '2024-06-03')", false},
        {"ELIMINATO", "DELETE FROM TPNOTA WHERE ID = 42", false},
    };
    for (const Case &c : cases) {
        const int before = firstRow(archive(), "SELECT COUNT(*) FROM TSTORICO").value(0).toInt();
        const QString refusal = withAction(c.action, c.sql);
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.action << " " << c.sql;
        if (c.refused) {
            EXPECT_TRUE(refusal.startsWith("L'azione indicata per lo storico")) << refusal;
        }
        EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSTORICO").value(0).toInt(),
                  before + (c.refused ? 0 : 1))
            << c.sql;
    }
    // An entry without a date passes only while nothing is closed.
    run("INSERT INTO TPNOTA (ID, DESCRIZIONE) VALUES (43, 'Senza data')");
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 1, 31));
    for (const char *sql : {"INSERT INTO TPNOTA (ID, DESCRIZIONE) VALUES (44, 'Senza data')",
                            "UPDATE TPNOTA SET DATA = NULL WHERE ID = 40"}) {
        try {
            run(sql);
            ADD_FAILURE() << sql;
        } catch (const DbError &e) {
            dm->TSTPNota->rollback();
            dm->TSTPNota->start();
            EXPECT_EQ(ClosingSchema::readableEngineText(e.message()),
                      "Il periodo fino al 31/01/2024 è chiuso: un movimento senza data non può "
                      "essere scritto, perché non si saprebbe se cade nel periodo chiuso.");
        }
    }
    // The history only grows.
    EXPECT_THROW(exec(archive(), "DELETE FROM TSTORICO"), DbError);
    EXPECT_THROW(exec(archive(), "UPDATE TSTORICO SET AZIONE = 'RIPRISTINATO'"), DbError);
}

TEST_F(EntryHistoryTest, HistoryRowsAndClosingsSayWhoAndFromWhichMachine)
{
    run(kInsert, {50, d(2024, 7, 1), "Uno", 1.0});
    run("UPDATE TPNOTA SET CASSAAVERE = 2 WHERE ID = 50");
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 6, 30));
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 3, 31));
    const QString me = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    const QVector<HistoryRow> h = EntryHistory(*dm).ofEntry(50);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].systemUser, me);
    EXPECT_EQ(h[0].machine, QSysInfo::machineHostName());
    EXPECT_TRUE(h[0].address.isEmpty()); // embedded: no connection address

    // A plain session's closing is recorded too, without the program's names.
    const QString out = isql("UPDATE TCHIUSURA SET DATA = NULL;\nCOMMIT;\n");
    EXPECT_FALSE(out.contains("Statement failed")) << out;
    const QList<QVariantList> closings =
        rows(archive(), "SELECT AZIONE, DATA, PRECEDENTE, UTENTESO, MACCHINA, UTENTE FROM "
                        "TCHIUSURE ORDER BY ID");
    ASSERT_EQ(closings.size(), 3);
    EXPECT_EQ(closings[0].mid(0, 5), QVariantList({"CHIUSO", d(2024, 6, 30), QVariant(), me,
                                                   QSysInfo::machineHostName()}));
    EXPECT_EQ(closings[1].mid(0, 3), QVariantList({"RIAPERTO", d(2024, 3, 31), d(2024, 6, 30)}));
    EXPECT_EQ(closings[2].mid(0, 4),
              QVariantList({"RIAPERTO", QVariant(), d(2024, 3, 31), QVariant()}));
    EXPECT_EQ(closings[2].value(5), "SYSDBA");
}

// The opening compares each trigger's source with the text the program makes: a text
// made differently, even by one blank, would report every existing archive as altered.
// The digests are of the sources the archives made so far hold.
TEST_F(EntryHistoryTest, TheTriggersKeepTheSourcesExistingArchivesHold)
{
    const QList<QPair<QString, QString>> expected = {
        {"TCHIUSURA_VERSIONE", "bcaca99bfb16fbf72279355ce23a1ba6ff4223d3bbca412159ec0a592ada2039"},
        {"TPNOTA_CHIUSURA", "04df22068f3a0ed34782368f98e6325e0378116f532a09473fa7f842543daacc"},
        {"TPNOTA_STORICO", "067f061e2a3370d38114bfa4f27cbbc6bec1064ba7d1e46c3642eb7d88397193"},
        {"TCHIUSURA_STORICO", "6365302933939f7d57b0feae7fc98bca1c56d85aeb93187ddb9780225e1bd321"},
        {"TSTORICO_FISSO", "c315722be7c79fe4c9051f429cfe3ac58bbe455b3acfda1c45a02861edaeccc4"},
        {"TCHIUSURE_FISSO", "34f5e10b44fcfe35a0736412e11ba45ac23823cb90d14e82c54229b79a9fccfd"},
    };
    for (const auto &[name, digest] : expected) {
        const QVariant source = Query::scalar(
            *dm->TSDatabase,
            "SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", {name});
        const QString actual =
            QString::fromLatin1(QCryptographicHash::hash(source.toString().trimmed().toUtf8(),
                                                         QCryptographicHash::Sha256)
                                    .toHex());
        EXPECT_EQ(actual, digest) << name.toStdString();
    }
}
