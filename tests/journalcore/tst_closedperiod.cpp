#include "journalcore/closedperiod.h"
#include "journalcore/entryhistory.h"
#include "journalcore/journalbalances.h"
#include "journalcore/journalstore.h"
#include "store/archiveconnection.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Takes eleven values in exactly this column order, with the ID chosen by the caller. CASSAAVERE
// comes before CASSADARE, so the amount coming in precedes the one going out.
const QString kInsert = QStringLiteral(
    "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, BANCA, GRUPPO, CASSAAVERE, "
    "CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The columns of a history row the tests compare, in one text.
QString historyText(const QVariantList &r)
{
    // NULL is spelled out so that a column without a value can be told from one holding 0 or empty
    // text, as in "1200|0|NULL|0|NULL".
    QStringList parts;
    for (const QVariant &v : r)
        parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(QLatin1Char('|'));
}

// The tests index these rows by position: ordering by ID puts the earliest history row at 0 and
// the latest at last(). Within a row, column 1 is the action and column 8 is CASSADARE.
const QString kHistory = QStringLiteral(
    "SELECT IDPNOTA, AZIONE, DATA, DESCRIZIONE, CONTROPARTE, BANCA, GRUPPO, CASSAAVERE, "
    "CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA FROM TSTORICO ORDER BY ID");

} // namespace

// Closed periods and the history as the archive itself keeps them, written through
// the program's journal view and through plain statements on its connection.
class ClosedPeriodTest : public ArchiveFixture
{
protected:
    // The entries have to be committed here, because the helpers that read through archive() would
    // not see them otherwise, and a rollback in a test would take them away.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        // Two entries on either side of the closing date the tests set, one on it.
        add(10, d(2024, 3, 15), "Affitto marzo", 0, 500);
        // Dated on the closing day itself, which makes it the entry that shows the day is included
        // in the closed period.
        add(11, d(2024, 3, 31), "Cancelleria", 0, 20);
        add(20, d(2024, 4, 15), "Incasso fattura", 1200, 0);
        dm->TSTPNota->commit();
        // The same bank and category that add() writes into each entry, so a restore finds both in
        // their lists and asks nothing until a test deletes them.
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (90, 'Banca Uno')");
        exec(archive(), "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (90, 'Ufficio')");
    }

    // Writes inside dm's journal transaction and leaves the commit to the caller. The amount in
    // goes to CASSAAVERE and the amount out to CASSADARE; BANCADARE is 0, while BANCAAVERE and
    // FUORICASSA stay NULL. Entry 20 therefore ends in 1200|0|NULL|0|NULL.
    void add(int id, const QDate &date, const char *operation, double in, double out)
    {
        Query::run(*dm->TSTPNota, kInsert,
                   {id, date, QString::fromUtf8(operation), "Rossi", "Banca Uno", "Ufficio", in,
                    out, QVariant(), 0.0, QVariant()});
    }

    // An invalid QDate lifts the closing again, which the restore test uses to reopen March.
    void closeUpTo(const QDate &day) { ClosedPeriod(*dm).setClosedUpTo(day); }

    QList<QVariantList> history() const { return rows(archive(), kHistory); }
    // Counts from outside dm's transaction, so it sees only what was committed, and it also works
    // after dm has been reset.
    int entries(int id) const
    {
        return firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA WHERE ID = ?", {id})
            .value(0)
            .toInt();
    }
};

TEST_F(ClosedPeriodTest, AnOpenedArchiveHasTheTablesAndKeepsThemAtTheNextOpening)
{
    for (const char *name : {"TCHIUSURA", "TSTORICO"})
        EXPECT_EQ(firstRow(archive(),
                           "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?",
                           {QString::fromLatin1(name)})
                      .value(0)
                      .toInt(),
                  1)
            << name;
    // Counts by name prefix on the journal table, so a trigger created a second time under another
    // TPNOTA_ name would show up as 3.
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = "
                                  "'TPNOTA' AND RDB$TRIGGER_NAME STARTING WITH 'TPNOTA_'")
                  .value(0)
                  .toInt(),
              2);
    closeUpTo(d(2024, 3, 31));
    // Entry 20 is dated 15 April, after the closing, so the change passes and leaves the single
    // history row that must still be single after the reopening.
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSAAVERE = 1300 WHERE ID = 20");
    dm->TSTPNota->commit();

    // The next opening runs the upgrade again: nothing is reset or doubled.
    dm.reset();
    // The old TDM is destroyed before this line; assignment alone would build the new one while
    // the old was still alive.
    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    EXPECT_EQ(ClosedPeriod(*dm).closedUpTo(), d(2024, 3, 31));
    EXPECT_EQ(history().size(), 1);
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TCHIUSURA").value(0).toInt(), 1);
}

// Every way a plain statement can touch the closed period, and its neighbours that
// must still pass: the old date and the new date of an update both count.
TEST_F(ClosedPeriodTest, PlainStatementsCannotWriteIntoTheClosedPeriod)
{
    closeUpTo(d(2024, 3, 31));
    const QString refusal = ClosingSchema::closedMessage(d(2024, 3, 31));
    // Pins the start of the wording and the day/month/year format independently, since the loop
    // below compares messages only with what closedMessage itself returns.
    EXPECT_TRUE(refusal.startsWith("Il periodo fino al 31/03/2024 è chiuso: "));
    struct Case
    {
        const char *what;
        QString sql;
        QVariantList params;
        bool refused;
    };
    // The order matters: an accepted case is committed and the next one works on what it left.
    // Entry 31, inserted by the second case, is the one the last case deletes.
    const Case cases[] = {
        {"insert on the closing day",
         kInsert,
         {30, d(2024, 3, 31), "Nuovo", {}, {}, {}, 1.0, {}, {}, {}, {}},
         true},
        {"insert the day after",
         kInsert,
         {31, d(2024, 4, 1), "Nuovo", {}, {}, {}, 1.0, {}, {}, {}, {}},
         false},
        {"change of a closed entry", "UPDATE TPNOTA SET CASSADARE = 1 WHERE ID = 10", {}, true},
        {"closed entry moved into the open period",
         "UPDATE TPNOTA SET DATA = '2024-04-10' WHERE ID = 11",
         {},
         true},
        {"open entry moved into the closed period",
         "UPDATE TPNOTA SET DATA = '2024-03-30' WHERE ID = 20",
         {},
         true},
        {"change of an open entry", "UPDATE TPNOTA SET CASSAAVERE = 5 WHERE ID = 20", {}, false},
        {"delete of a closed entry", "DELETE FROM TPNOTA WHERE ID = 10", {}, true},
        {"delete of an open entry", "DELETE FROM TPNOTA WHERE ID = 31", {}, false},
    };
    // Each case must end in exactly one of two ways: run and commit go through, or a DbError
    // arrives carrying the refusal text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Query::run(*dm->TSTPNota, c.sql, c.params);
            dm->TSTPNota->commit();
            // Reached only if nothing was thrown, so a case marked as refused fails here.
            EXPECT_FALSE(c.refused);
        } catch (const DbError &e) {
            EXPECT_TRUE(c.refused) << e.message();
            EXPECT_EQ(e.message(), refusal);
            // Ends the failed transaction, so that the next case starts in a fresh one.
            dm->TSTPNota->rollback();
        }
    }
    // Another program's connection is held to it as well.
    EXPECT_THROW(exec(archive(), "DELETE FROM TPNOTA WHERE ID = 11"), DbError);
    EXPECT_EQ(entries(10) + entries(11), 2);
}

TEST_F(ClosedPeriodTest, IsqlCannotWriteIntoTheClosedPeriodEither)
{
    closeUpTo(d(2024, 3, 31));
    // The credentials have to be read before dm goes, as they come from its settings.
    const QString password = dm->settings().adminPassword();
    // Hides the fixture's user, the scripted dialogs, for the rest of this test.
    const QString user = dm->settings().adminUser();
    dm.reset(); // the embedded engine lets one process at a time have the file
    QProcess isql;
    // Puts error output and normal output into one stream, so the count below finds the refusals
    // whichever of the two isql prints them to.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-user", user, "-password", password, archive()});
    ASSERT_TRUE(isql.waitForStarted(5000));
    isql.write("DELETE FROM TPNOTA WHERE ID = 10;\n"
               "UPDATE TPNOTA SET DATA = '2024-03-01' WHERE ID = 20;\n"
               "COMMIT;\n");
    // End of input is what makes isql exit; with the channel left open, waitForFinished would run
    // into its timeout.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(isql.readAll());
    // One refusal for the delete and one for the update that moves entry 20 into March. Here the
    // raw database text appears, with an ISO date, not the Italian sentence the program shows.
    EXPECT_EQ(out.count("TACCURO_PERIODO_CHIUSO 2024-03-31"), 2) << out;
    EXPECT_EQ(entries(10), 1);
    EXPECT_EQ(firstRow(archive(), "SELECT DATA FROM TPNOTA WHERE ID = 20").value(0).toDate(),
              d(2024, 4, 15));
}

TEST_F(ClosedPeriodTest, AWriterWhoseSnapshotPrecedesTheClosingIsRefusedToo)
{
    // The journal's transaction reads before the period is closed elsewhere.
    EXPECT_EQ(Query::scalar(*dm->TSTPNota, "SELECT COUNT(*) FROM TPNOTA").toInt(), 3);
    // Committed from outside after the journal's transaction has taken its snapshot. A check that
    // looked only at that snapshot would find no closing and let the delete below through.
    exec(archive(), "UPDATE TCHIUSURA SET DATA = '2024-03-31' WHERE ID = 1");
    EXPECT_THROW(Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = 10"), DbError);
    dm->TSTPNota->rollback();
    EXPECT_EQ(entries(10), 1);

    // A closing that another program undid holds nothing closed: April stays open.
    {
        // A connection of its own is needed because this closing has to be rolled back. The
        // rollback comes before the disconnect, while the transaction still has its connection.
        ArchiveConnection other;
        other.connect(archive(), dm->settings().adminUser(), dm->settings().adminPassword());
        Transaction tr(other, {}, "other");
        Query::run(tr, "UPDATE TCHIUSURA SET DATA = '2024-04-30' WHERE ID = 1");
        tr.rollback();
        other.disconnect();
    }
    EXPECT_EQ(Query::scalar(*dm->TSTPNota, "SELECT COUNT(*) FROM TPNOTA").toInt(), 3);
    // Entry 20 is dated 15 April: inside the period if the undone closing of 30 April counted,
    // outside it under the committed one of 31 March.
    EXPECT_NO_THROW(Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = 20"));
    dm->TSTPNota->commit();
    EXPECT_EQ(entries(20), 0);
}

TEST_F(ClosedPeriodTest, AChangeAndADeleteEachLeaveOneHistoryRowWithTheOldValues)
{
    // A second of slack on either side leaves room for a stored time that is less precise than
    // Qt's milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    TableView &v = *dm->TPNota;
    // A condition that is true for every row, so the view holds the entries whatever their date.
    v.setSelection("1 = 1");
    v.open();
    ASSERT_TRUE(v.locate("ID", 20));
    // Two fields changed in one post must give one history row, not one for each field.
    v.setValue("CASSAAVERE", 1500.0);
    v.setValue("DESCRIZIONE", "Incasso fattura 12");
    v.post();
    dm->TSTPNota->commit();
    v.reopen();
    ASSERT_TRUE(v.locate("ID", 20));
    v.remove();
    dm->TSTPNota->commit();

    const QList<QVariantList> h = history();
    ASSERT_EQ(h.size(), 2);
    // Each row shows the entry as it was just before the action: the change keeps 1200 and the old
    // description, while the delete keeps the 1500 and "Incasso fattura 12" that the change had
    // written.
    EXPECT_EQ(historyText(h[0]), "20|MODIFICATO|2024-04-15|Incasso fattura|Rossi|Banca Uno|"
                                 "Ufficio|1200|0|NULL|0|NULL");
    EXPECT_EQ(historyText(h[1]), "20|ELIMINATO|2024-04-15|Incasso fattura 12|Rossi|Banca Uno|"
                                 "Ufficio|1500|0|NULL|0|NULL");
    const QDateTime moment =
        firstRow(archive(), "SELECT MAX(MOMENTO) FROM TSTORICO").value(0).toDateTime();
    EXPECT_GE(moment, before);
    EXPECT_LE(moment, QDateTime::currentDateTime().addSecs(1));

    // A change that is rolled back leaves no trace, and a refused one none either.
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSADARE = 7 WHERE ID = 11");
    dm->TSTPNota->rollback();
    closeUpTo(d(2024, 3, 31));
    EXPECT_THROW(Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = 11"), DbError);
    dm->TSTPNota->rollback();
    // Still the two rows from above, so history rows written for a change go away with its
    // rollback.
    EXPECT_EQ(history().size(), 2);
}

TEST_F(ClosedPeriodTest, TheWritersActionNamesInsertsAndPlainInsertsLeaveNone)
{
    // The variable lives in the USER_TRANSACTION context, so it has to be set through the same
    // transaction as the writes it names, and again after each commit. RDB$SET_CONTEXT is a
    // function, hence the SELECT from the one-row RDB$DATABASE.
    auto setAction = [&](const char *action) {
        Query::scalar(*dm->TSTPNota,
                      QString("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE', '%1') "
                              "FROM RDB$DATABASE")
                          .arg(action));
    };
    // No action is named in this transaction, so the insert must leave no history row.
    add(40, d(2024, 5, 2), "Nuova scrittura", 10, 0);
    dm->TSTPNota->commit();
    setAction(ClosingSchema::kImported);
    add(41, d(2024, 5, 3), "Estratto conto", 0, 33);
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSADARE = 34 WHERE ID = 41");
    dm->TSTPNota->commit();
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSADARE = 35 WHERE ID = 41");
    dm->TSTPNota->commit();

    const QList<QVariantList> h = history();
    // All three rows belong to entry 41: its insert and its first change under the named action,
    // then the change made after the commit. Entry 40 adds none.
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(historyText(h[0]).section('|', 0, 3), "41|IMPORTATO|2024-05-03|Estratto conto");
    EXPECT_EQ(h[0].value(8).toDouble(), 33.0); // as it came in
    EXPECT_EQ(historyText(h[1]).section('|', 0, 1), "41|IMPORTATO");
    // The action ends with the transaction that named it.
    EXPECT_EQ(historyText(h[2]).section('|', 0, 1), "41|MODIFICATO");
    // The amount before the last change: 33 came in, 34 replaced it, and 35 is now in the journal.
    EXPECT_EQ(h[2].value(8).toDouble(), 34.0);
}

TEST_F(ClosedPeriodTest, ARestoreBringsTheEntryBackAndTheBalancesFollow)
{
    JournalBalances balances(*dm);
    RegisterFilter april;
    april.periodStart = d(2024, 4, 1);
    april.periodEnd = d(2024, 4, 30);
    RegisterFilter march = april;
    march.periodStart = d(2024, 3, 1);
    march.periodEnd = d(2024, 3, 31);
    // The reference with all three entries present; the figures after the restore must come back
    // to it.
    const RegisterBalances full = balances.refresh(april);
    // The March entry goes, as the register deletes it; April's openings follow.
    balances.refresh(march);
    ASSERT_TRUE(dm->TPNota->locate("ID", 10));
    dm->TPNota->remove();
    dm->TSTPNota->commit();
    // Entry 10 paid out 500 in March, so without it April opens, and therefore closes, with a
    // different cash amount.
    EXPECT_NE(balances.refresh(april).closing.cash, full.closing.cash);

    // The period is matched against the entry's own date, not the moment of deletion: the entry is
    // dated 15 March 2024 and was deleted just now.
    const QVector<HistoryRow> deleted =
        EntryHistory(*dm).deletedIn(march.periodStart, march.periodEnd);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0].entryId, 10);
    EXPECT_EQ(EntryHistory(*dm).restore(deleted[0]), EntryHistory::Outcome::Restored);
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join("\n");

    // The whole row is compared, so a NULL that came back as 0, or the reverse, would fail too.
    EXPECT_EQ(historyText(firstRow(archive(), "SELECT ID, DATA, DESCRIZIONE, CONTROPARTE, BANCA, "
                                              "GRUPPO, CASSAAVERE, CASSADARE, BANCAAVERE, "
                                              "BANCADARE, FUORICASSA FROM TPNOTA WHERE ID = 10")),
              "10|2024-03-15|Affitto marzo|Rossi|Banca Uno|Ufficio|0|500|NULL|0|NULL");
    EXPECT_EQ(historyText(history().last()).section('|', 0, 1), "10|RIPRISTINATO");
    EXPECT_TRUE(EntryHistory(*dm).deletedIn(march.periodStart, march.periodEnd).isEmpty());
    // The register's figures after the restore are those of a fresh computation.
    const RegisterBalances after = balances.refresh(april);
    EXPECT_EQ(after.closing.cash, full.closing.cash);
    // Checks the opening against a separate computation, so that a wrong figure carried along
    // inside balances cannot confirm itself.
    EXPECT_EQ(after.opening.values.cash,
              JournalBalances::referenceOpenings(*dm, april).values.cash);
    // A new object has no earlier refreshes behind it, so any state left over in balances would
    // show as a difference.
    JournalBalances fresh(*dm);
    EXPECT_EQ(fresh.refresh(april).closing.cash, after.closing.cash);
    // The action named for the restore ends with it.
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSAAVERE = 1 WHERE ID = 20");
    dm->TSTPNota->commit();
    EXPECT_EQ(historyText(history().last()).section('|', 0, 1), "20|MODIFICATO");
}

TEST_F(ClosedPeriodTest, ARestoreIsRefusedOrAskedAboutAndWritesNothingWhenNotDone)
{
    auto deleteEntry = [&](int id) {
        Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = ?", {id});
        dm->TSTPNota->commit();
        const auto all = EntryHistory(*dm).deletedIn(d(2000, 1, 1), d(2100, 1, 1));
        for (const HistoryRow &r : all)
            if (r.entryId == id)
                return r;
        ADD_FAILURE() << "no deleted row for " << id;
        return HistoryRow();
    };
    // An entry took that ID since (a plain statement may still give it): the deleted
    // one comes back under a new ID, and says so; a second restore is refused.
    HistoryRow taken = deleteEntry(20);
    add(20, d(2024, 4, 20), "Altro", 5, 0);
    dm->TSTPNota->commit();
    ASSERT_EQ(EntryHistory(*dm).deletedIn(d(2024, 4, 1), d(2024, 4, 30)).size(), 1);
    EntryHistory restorer(*dm);
    EXPECT_EQ(restorer.restore(taken), EntryHistory::Outcome::Restored);
    const qint64 newId = restorer.restoredId();
    EXPECT_GT(newId, 20);
    EXPECT_TRUE(user->notices.value(0).startsWith("Il movimento 20 eliminato il "));
    EXPECT_TRUE(user->notices.value(0).contains(
        QString("(\"Incasso fattura\" del 15/04/2024) è stato ripristinato con il nuovo ID %1")
            .arg(newId)));
    EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = ?", {newId}),
              QVariantList({"Incasso fattura"}));
    EXPECT_EQ(EntryHistory(*dm).restore(taken), EntryHistory::Outcome::Refused);
    EXPECT_TRUE(user->notices.value(1).startsWith("Attenzione, il movimento 20 eliminato il "));
    EXPECT_TRUE(EntryHistory(*dm).deletedIn(d(2024, 4, 1), d(2024, 4, 30)).isEmpty());
    // The restored entry's history begins with its life under the old ID.
    const QVector<HistoryRow> life = EntryHistory(*dm).ofEntry(newId);
    ASSERT_EQ(life.size(), 2);
    EXPECT_EQ(life[0].action, ClosingSchema::kDeleted);
    EXPECT_EQ(life[0].entryId, 20);
    EXPECT_EQ(life[1].action, ClosingSchema::kRestored);
    EXPECT_TRUE(EntryHistory(*dm).ofEntry(20).isEmpty());

    // Its date lies in a period closed since.
    const HistoryRow closed = deleteEntry(10);
    closeUpTo(d(2024, 3, 31));
    EXPECT_EQ(EntryHistory(*dm).restore(closed), EntryHistory::Outcome::Refused);
    EXPECT_EQ(user->notices.value(2), ClosingSchema::closedMessage(d(2024, 3, 31)));
    closeUpTo(QDate());

    // Its bank and category were deleted from their lists: asked, "No" keeps it out,
    // "Si" brings it back with the old texts.
    exec(archive(), "DELETE FROM TBANCHE");
    exec(archive(), "DELETE FROM TDESCRIZIONI");
    const int historyRows = history().size();
    EXPECT_EQ(EntryHistory(*dm).restore(closed), EntryHistory::Outcome::Cancelled);
    EXPECT_EQ(user->confirmations.value(0),
              "Il movimento usa la banca \"Banca Uno\" e la categoria \"Ufficio\", non più in "
              "elenco. Ripristinarlo comunque con i suoi valori?");
    EXPECT_EQ(entries(10), 0);
    EXPECT_EQ(history().size(), historyRows);
    user->confirmAnswers.enqueue(true);
    EXPECT_EQ(EntryHistory(*dm).restore(closed), EntryHistory::Outcome::Restored);
    EXPECT_EQ(firstRow(archive(), "SELECT BANCA, GRUPPO FROM TPNOTA WHERE ID = 10"),
              QVariantList({"Banca Uno", "Ufficio"}));
}

TEST_F(ClosedPeriodTest, AClosingDateMustBeADayBetweenTheFirstEntryAndToday)
{
    // Today is passed in as a parameter, so the results do not depend on the day the test runs.
    const ClosedPeriod period(*dm);
    const QDate today = d(2024, 6, 10);
    struct Case
    {
        QDate day;
        QString problem;
    };
    // Both limits are tried from either side: 14 March is refused and 15 March, the first entry's
    // day, accepted; 10 June, taken as today, is accepted and 11 June refused. An empty text means
    // there is no problem.
    const Case cases[] = {
        {QDate(), "Attenzione, non è stata specificata la data fino alla quale il periodo è "
                  "chiuso!"},
        {d(2024, 6, 11), "Attenzione, il periodo non può essere chiuso oltre la data di oggi "
                         "(10/06/2024)!"},
        {d(2024, 3, 14), "Attenzione, la data 14/03/2024 precede il primo movimento "
                         "(15/03/2024): non c'è nessun periodo da chiudere."},
        {d(2024, 3, 15), ""},
        {today, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(period.problemWith(c.day, today), c.problem) << c.day.toString().toStdString();
    exec(archive(), "DELETE FROM TPNOTA");
    // The same day was accepted above; only the missing entries make it a problem now.
    EXPECT_EQ(period.problemWith(d(2024, 3, 15), today),
              "Attenzione, la Prima Nota non ha movimenti: non c'è nessun periodo da chiudere.");
}

// A restore or a closing killed half way leaves the archive as it was before or as
// it is after, never in between. The child process is this program again.
TEST_F(ClosedPeriodTest, AKillDuringARestoreOrAClosingLeavesAConsistentArchive)
{
    // Gives the child a deleted entry to restore. It is dated in April, so the March closings of
    // the second step do not stand in the way of the final restore.
    Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = 20");
    dm->TSTPNota->commit();
    dm.reset(); // the embedded engine lets one process at a time have the file

    for (const char *step : {"restore", "closing"}) {
        SCOPED_TRACE(step);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TACCURO_KILL_FOLDER", folder());
        env.insert("TACCURO_KILL_STEP", step);
        child.setProcessEnvironment(env);
        // The filter limits the child to its own test, and the second option is needed because the
        // DISABLED_ prefix would otherwise keep that test from running.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=KillChild.*", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted(5000));
        QByteArray out;
        // Waits up to about 10 seconds, 100 turns of 100 ms. The output is collected across turns
        // because the word can arrive in pieces, mixed with the test framework's own lines.
        for (int i = 0; i < 100 && !out.contains("PRONTO"); ++i) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("PRONTO")) << out.toStdString();
        // In this step the child reports before its first closing, so the pause lets at least one
        // be committed. The restore child reports from inside its write and can be killed at once.
        if (QByteArray(step) == "closing")
            QThread::msleep(150); // somewhere among its closings
        child.kill();             // SIGKILL
        // The child must be gone before the next one starts or the parent reads, since it holds
        // the archive file until then.
        ASSERT_TRUE(child.waitForFinished(5000));
    }

    // The restore was killed after its insert, before its commit: neither the entry
    // nor the history of its restore is there, and the entry can still be restored.
    EXPECT_EQ(entries(20), 0);
    EXPECT_EQ(historyText(rows(archive(), kHistory).last()).section('|', 0, 1), "20|ELIMINATO");
    const QDate closed =
        firstRow(archive(), "SELECT DATA FROM TCHIUSURA WHERE ID = 1").value(0).toDate();
    // The child alternates between these two dates, so any other value, or none, would mean a
    // closing that was lost or half written.
    EXPECT_TRUE(closed == d(2024, 3, 20) || closed == d(2024, 3, 25))
        << closed.toString().toStdString();
    // Entry 10 is dated 15 March and lies within the period under either date.
    EXPECT_THROW(exec(archive(), "DELETE FROM TPNOTA WHERE ID = 10"), DbError);

    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    const auto deleted = EntryHistory(*dm).deletedIn(d(2024, 4, 1), d(2024, 4, 30));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(EntryHistory(*dm).restore(deleted[0]), EntryHistory::Outcome::Restored);
    EXPECT_EQ(entries(20), 1);
}

// The child of the test above: does its step on the archive and waits to be killed.
TEST(KillChild, DISABLED_Step)
{
    const QString folder = qEnvironmentVariable("TACCURO_KILL_FOLDER");
    const QByteArray step = qgetenv("TACCURO_KILL_STEP");
    if (folder.isEmpty())
        GTEST_SKIP();
    auto user = std::make_shared<ScriptedDialogs>();
    TDM dm(folder, user);
    openAllViews(dm, ProgramFolder::archivesFolder(folder) + "Archivio 1.TCRDB");
    if (step == "restore") {
        const auto deleted = EntryHistory(dm).deletedIn(d(2024, 4, 1), d(2024, 4, 30));
        ASSERT_EQ(deleted.size(), 1);
        // The journal's writer restores it inside a write that is not yet committed:
        // the moment to be killed.
        RecordWrite write(dm, *dm.TSTPNota);
        JournalStore(dm, &write).restore(deleted[0]);
        fputs("PRONTO\n", stdout);
        fflush(stdout);
        QThread::sleep(30);
        write.commit();
    } else {
        fputs("PRONTO\n", stdout);
        fflush(stdout);
        for (int i = 0; i < 100000; ++i)
            ClosedPeriod(dm).setClosedUpTo(i % 2 ? d(2024, 3, 20) : d(2024, 3, 25));
    }
}
