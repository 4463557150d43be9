/*
 * Checks that a sealed archive reports nothing while it is used through the program, and that
 * changes made by plain statements, or a wrong password, show up in the list of texts from
 * HistorySeal::check. The fixture builds a small archive with history rows and a closing, and
 * leaves it sealed and unlocked. Tests then alter it with exec and go through reopenAndCheck,
 * which makes a new TDM, unlocks the seal and returns what the check says. The seal objects are
 * mostly temporaries, so the unlocked state has to outlive them: unlock on one serves check,
 * extend or rewrap on the next.
 */
#include "journalcore/closedperiod.h"
#include "journalcore/entryhistory.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/historyseal.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QFile>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

} // namespace

// The keyed chain over the history and the closings, checked as an opening checks
// it, after each way a plain session as SYSDBA can alter the archive.
class HistorySealTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        m_password = dm->settings().initialPassword();
        ASSERT_TRUE(HistorySeal(*dm).unlock(m_password));
        const QString insert = "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE) "
                               "VALUES (?, ?, ?, ?)";
        Query::run(*dm->TSTPNota, insert, {10, d(2024, 3, 10), "Affitto", 500.0});
        Query::run(*dm->TSTPNota, insert, {20, d(2024, 4, 10), "Incasso", 900.0});
        Query::run(*dm->TSTPNota, insert, {30, d(2024, 4, 20), "Spese", 30.0});
        dm->TSTPNota->commit();
        // Each statement commits on its own, so the history gets three rows in a known order:
        // entry 10, entry 20, entry 30. The plain inserts above leave none. The tests count on
        // this order through historyId.
        for (const char *sql : {"UPDATE TPNOTA SET CASSAAVERE = 510 WHERE ID = 10",
                                "UPDATE TPNOTA SET CASSAAVERE = 910 WHERE ID = 20",
                                "DELETE FROM TPNOTA WHERE ID = 30"}) {
            Query::run(*dm->TSTPNota, sql);
            dm->TSTPNota->commit();
        }
        ClosedPeriod(*dm).setReopeningPassword("commercialista");
        // The closing comes after the changes because entry 10, dated 10 March, falls inside the
        // closed period and could no longer be changed. Entry 20, dated 10 April, stays open for
        // the tests to update.
        ClosedPeriod(*dm).setClosedUpTo(d(2024, 3, 31));
        ASSERT_EQ(HistorySeal(*dm).check(), QStringList());
    }
    void TearDown() override
    {
        // Called on the class and not through dm, so it also works after a test that ends with dm
        // already reset.
        HistorySeal::forget();
        ArchiveFixture::TearDown();
    }
    // The next opening: the program's connection let go, the session's check.
    QStringList reopenAndCheck()
    {
        // Reset first: assigning the new TDM directly would build it while the old one still held
        // the archive.
        dm.reset();
        dm = std::make_unique<TDM>(folder(), user);
        openSession();
        // The result is not looked at, because a seal that does not open is reported by check
        // itself.
        HistorySeal(*dm).unlock(m_password);
        return HistorySeal(*dm).check();
    }
    // The ID of the history row at position n, counted from 0 in ID order; 0 if there is no such
    // row.
    qint64 historyId(int n) const
    {
        return rows(archive(), "SELECT ID FROM TSTORICO ORDER BY ID")
            .value(n)
            .value(0)
            .toLongLong();
    }

    // The password reopenAndCheck unlocks with; a test that changes the archive's password must
    // update it too.
    QString m_password;
};

TEST_F(HistorySealTest, AnUntamperedArchiveReportsNothingAndItsNewRowsAreSealed)
{
    EXPECT_EQ(reopenAndCheck(), QStringList());
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSAAVERE = 920 WHERE ID = 20");
    dm->TSTPNota->commit();
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 4, 5));
    EXPECT_EQ(reopenAndCheck(), QStringList());
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSTORICO WHERE IMPRONTA IS NULL").value(0),
              0);
    // After a change of the archive password the same key opens with the new one only.
    HistorySeal(*dm).unlock(m_password);
    HistorySeal(*dm).rewrap("nuova password");
    m_password = "nuova password";
    EXPECT_EQ(reopenAndCheck(), QStringList());
    // Another password opens no seal, and says so.
    dm.reset();
    // Opened by hand, since reopenAndCheck would unlock with the right password.
    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    EXPECT_FALSE(HistorySeal(*dm).unlock("altra password"));
    EXPECT_EQ(HistorySeal(*dm).check(),
              QStringList({"il sigillo dello storico non si apre con la password dell'archivio"}));
}

// The session seals what its writes left, so a row written during it and changed
// before the next opening is told too; a break stops the sealing.
TEST_F(HistorySealTest, RowsWrittenDuringTheSessionAreSealedBeforeTheNextOpening)
{
    EXPECT_FALSE(HistorySeal(*dm).extend()); // nothing new
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSAAVERE = 930 WHERE ID = 20");
    dm->TSTPNota->commit();
    EXPECT_TRUE(HistorySeal(*dm).extend());
    const qint64 last = firstRow(archive(), "SELECT MAX(ID) FROM TSTORICO").value(0).toLongLong();
    dm.reset();
    // TSTORICO_FISSO refuses updates of the history, so it is off for the change. It goes back on
    // afterwards, or the check would report the trigger as well.
    exec(archive(), "ALTER TRIGGER TSTORICO_FISSO INACTIVE");
    exec(archive(), "UPDATE TSTORICO SET CASSAAVERE = 1 WHERE ID = ?", {last});
    exec(archive(), "ALTER TRIGGER TSTORICO_FISSO ACTIVE");
    const QStringList told = reopenAndCheck();
    EXPECT_TRUE(
        told.join('\n').contains(QString("la riga %1 dello storico è stata modificata").arg(last)))
        << told.join('\n').toStdString();
    Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET CASSAAVERE = 940 WHERE ID = 20");
    dm->TSTPNota->commit();
    // The update just committed left a new row, yet extend returns false: false means either
    // nothing to seal or a broken chain.
    EXPECT_FALSE(HistorySeal(*dm).extend());
}

TEST_F(HistorySealTest, EachTamperingIsToldAtTheNextOpening)
{
    const qint64 first = historyId(0);
    const qint64 second = historyId(1);
    // Entry 10 can only be changed while the closing date is empty. The block ends on the same
    // date it began with, so comparing dates would show nothing, but TCHIUSURA_STORICO is still
    // active and records both changes of the date.
    const QString block = "EXECUTE BLOCK AS BEGIN "
                          "UPDATE TCHIUSURA SET DATA = NULL WHERE ID = 1; "
                          "UPDATE TPNOTA SET CASSAAVERE = 1 WHERE ID = 10; "
                          "UPDATE TCHIUSURA SET DATA = '2024-03-31' WHERE ID = 1; "
                          "DELETE FROM TSTORICO WHERE IDPNOTA = 10; END";
    struct Case
    {
        const char *what;
        QStringList statements;
        QString told; // a part of what the check says
    };
    // The expected text depends on what the statements leave behind. With TCHIUSURA_STORICO
    // active, moving the closing is recorded and told as a change made outside the program; with
    // it off there is no record, and the check tells the move from 31/03/2024 to 31/01/2024. A
    // deleted history row is told through the one after it: removing first names second. Forged
    // rows need no trigger switched off, since TSTORICO_FISSO lets inserts pass; the one with ID
    // first - 1 sorts ahead of the real rows and is named by its own ID.
    const QList<Case> cases = {
        {"trigger dropped",
         {"DROP TRIGGER TPNOTA_STORICO"},
         "il trigger TPNOTA_STORICO della tabella TPNOTA è stato eliminato"},
        {"trigger inactive",
         {"ALTER TRIGGER TPNOTA_CHIUSURA INACTIVE"},
         "il trigger TPNOTA_CHIUSURA della tabella TPNOTA è stato disattivato"},
        {"trigger emptied",
         {"CREATE OR ALTER TRIGGER TPNOTA_STORICO FOR TPNOTA ACTIVE AFTER INSERT OR UPDATE OR "
          "DELETE POSITION 0 AS BEGIN END"},
         "il trigger TPNOTA_STORICO della tabella TPNOTA è stato modificato"},
        {"closing moved back",
         {"UPDATE TCHIUSURA SET DATA = '2024-01-31'"},
         "la data di chiusura è stata cambiata fuori dal programma"},
        {"closing moved back with its trigger off",
         {"ALTER TRIGGER TCHIUSURA_STORICO INACTIVE", "UPDATE TCHIUSURA SET DATA = '2024-01-31'",
          "ALTER TRIGGER TCHIUSURA_STORICO ACTIVE"},
         "la data di chiusura è stata spostata dal 31/03/2024 al 31/01/2024"},
        {"closing emptied",
         {"ALTER TRIGGER TCHIUSURA_STORICO INACTIVE", "DELETE FROM TCHIUSURA",
          "ALTER TRIGGER TCHIUSURA_STORICO ACTIVE"},
         "la data di chiusura è stata tolta o la tabella TCHIUSURA svuotata (il periodo era "
         "chiuso fino al 31/03/2024)"},
        {"history row deleted",
         {"ALTER TRIGGER TSTORICO_FISSO INACTIVE",
          QString("DELETE FROM TSTORICO WHERE ID = %1").arg(first),
          "ALTER TRIGGER TSTORICO_FISSO ACTIVE"},
         QString("la riga %1 dello storico è stata modificata, o quella prima di lei eliminata")
             .arg(second)},
        {"history row changed",
         {"ALTER TRIGGER TSTORICO_FISSO INACTIVE",
          QString("UPDATE TSTORICO SET CASSAAVERE = 1 WHERE ID = %1").arg(second),
          "ALTER TRIGGER TSTORICO_FISSO ACTIVE"},
         QString("la riga %1 dello storico è stata modificata").arg(second)},
        {"history row forged among the others",
         {QString("INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, IMPRONTA) VALUES (%1, 99, "
                  "'ELIMINATO', '%2')")
              .arg(first - 1)
              .arg(QString(64, 'a'))},
         QString("la riga %1 dello storico è stata modificata").arg(first - 1)},
        {"history row forged at the end",
         {"INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, IMPRONTA) VALUES (NEXT VALUE FOR "
          "TSTORICO_ID, 99, 'ELIMINATO', 'ff')"},
         "porta un'impronta non scritta dal programma"},
        {"reopened, changed and closed again in one block",
         {"ALTER TRIGGER TSTORICO_FISSO INACTIVE", block, "ALTER TRIGGER TSTORICO_FISSO ACTIVE"},
         "la data di chiusura è stata cambiata fuori dal programma"},
        {"reopening password removed",
         {"UPDATE TCHIUSURA SET RIAPERTURA = NULL"},
         "la password di riapertura è stata cambiata o tolta fuori dal programma"},
        {"seal emptied", {"DELETE FROM TSIGILLO"}, "il sigillo dello storico (tabella TSIGILLO)"},
    };
    // Each case on a copy of the sealed archive as the set-up left it.
    dm.reset();
    // Copied only after dm is let go, so that no connection is writing to the file.
    const QString sealed = folder() + "/sealed.copy";
    ASSERT_TRUE(QFile::copy(archive(), sealed));
    for (const Case &c : cases) {
        // QFile::copy does not overwrite, so the previous case's archive has to go first.
        QFile::remove(archive());
        ASSERT_TRUE(QFile::copy(sealed, archive()));
        for (const QString &sql : c.statements)
            EXPECT_NO_THROW(exec(archive(), sql)) << c.what << ": " << sql.toStdString();
        QStringList told;
        try {
            told = reopenAndCheck();
        } catch (const DbError &e) {
            // An archive that cannot be opened fails its own case only, and the remaining ones
            // still run.
            ADD_FAILURE() << c.what << ": " << e.what();
        }
        EXPECT_TRUE(told.join('\n').contains(c.told)) << c.what << ":\n"
                                                      << told.join('\n').toStdString();
        // The next round replaces the archive file, so the connection must be closed by then.
        dm.reset();
    }
}

TEST_F(HistorySealTest, ABreakIsRecordedAndStaysUntilAcknowledgedWithThePassword)
{
    dm.reset();
    exec(archive(), "ALTER TRIGGER TPNOTA_STORICO INACTIVE");
    QStringList told = reopenAndCheck();
    ASSERT_FALSE(told.isEmpty());
    // Bound to the current dm, which the next reopenAndCheck replaces; the steps after that make a
    // new HistorySeal.
    HistorySeal seal(*dm);
    seal.recordBreak(told);
    seal.recordBreak(told); // the same break found again is not written twice
    const QString said = HistorySeal::breakText(told);
    EXPECT_TRUE(said.startsWith("Lo storico dell'archivio è stato alterato: il trigger "
                                "TPNOTA_STORICO"));
    EXPECT_EQ(seal.pendingBreak(), said);
    QFile log(ErrorLog(folder()).fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(said));
    EXPECT_EQ(
        firstRow(archive(), "SELECT COUNT(*) FROM TSTORICO WHERE AZIONE = 'ALTERAZIONE'").value(0),
        1);
    // Never mended in silence: the next opening says it again.
    EXPECT_EQ(reopenAndCheck(), told);

    // A wrong password returns false and leaves the pending text as it was.
    EXPECT_FALSE(HistorySeal(*dm).acknowledge("sbagliata"));
    EXPECT_EQ(HistorySeal(*dm).pendingBreak(), said);
    // Acknowledging does not turn the trigger back on. Left inactive, it would be reported again
    // by the last check.
    exec(archive(), "ALTER TRIGGER TPNOTA_STORICO ACTIVE");
    EXPECT_TRUE(HistorySeal(*dm).acknowledge(m_password));
    EXPECT_TRUE(HistorySeal(*dm).pendingBreak().isEmpty());
    EXPECT_EQ(reopenAndCheck(), QStringList());
    // The acknowledgement is itself one more history row, and the check above accepts it as part
    // of the chain.
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSTORICO WHERE AZIONE = 'ALTERAZIONE NOTA'")
                  .value(0),
              1);
}
