#include "store/archiveconnection.h"
#include "store/archiveevents.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/sharedarchive.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/localserver.h"
#include "support/serverfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <iostream>

// Two programs on one archive of the Firebird server: each is a data module of its
// own, with its own connection, as two programs on two machines would have.
class SharedArchiveTest : public SharedSessionFixture
{
protected:
    void SetUp() override
    {
        SharedSessionFixture::SetUp();
        if (IsSkipped())
            return;
        other = std::make_unique<TDM>(folder(), otherUser);
        ASSERT_NO_THROW(openAllViews(*other, archive()));
    }
    void TearDown() override
    {
        other.reset();
        SharedSessionFixture::TearDown();
    }

    // Cuts this program's connection as a server restart would, from a third one.
    void cutConnections()
    {
        exec(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    }

    static int rowOf(TableView &v, int id)
    {
        for (int r = 0; r < v.rowCount(); ++r)
            if (v.value(r, "ID").toInt() == id)
                return r;
        return -1;
    }

    std::shared_ptr<ScriptedDialogs> otherUser = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<TDM> other;
};

// IDs are taken when an editor opens and written when it saves: two programs doing so
// interleaved, and an older program writing by the highest ID + 1 in between, never
// write one ID twice; the archive holds them to it with a unique index.
TEST_F(SharedArchiveTest, InterleavedWritersNeverTakeTheSameId)
{
    const int before = firstRow(path, "SELECT MAX(ID) FROM TDESCRIZIONI").value(0).toInt();
    QList<int> taken;
    for (int i = 0; i < 6; ++i) {
        const int a = dm->ProssimoID("TDESCRIZIONI");
        const int b = other->ProssimoID("TDESCRIZIONI");
        taken << a << b;
        Query::run(*other->TSGenerico, "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (?, ?)",
                   {b, QString("B%1").arg(i)});
        other->TSGenerico->commit();
        if (i == 2) // the plain rule, as a release that knows no generator writes
            exec(path, "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) "
                       "SELECT MAX(ID) + 1, 'vecchio' FROM TDESCRIZIONI");
        Query::run(*dm->TSGenerico, "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (?, ?)",
                   {a, QString("A%1").arg(i)});
        dm->TSGenerico->commit();
    }
    EXPECT_EQ(QSet<int>(taken.begin(), taken.end()).size(), taken.size());
    EXPECT_GT(*std::min_element(taken.begin(), taken.end()), before);
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*), COUNT(DISTINCT ID) FROM TDESCRIZIONI"),
              (QVariantList{before + 13, before + 13}));
    EXPECT_THROW(exec(path, "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (?, 'doppio')",
                      {taken.first()}),
                 DbError);
    // A block of IDs for a writer of several rows in one transaction stays clear of
    // the other program's next IDs.
    const int block = SharedArchive::nextIds(*dm->TSGenerico, "TDESCRIZIONI", 5);
    const int between = other->ProssimoID("TDESCRIZIONI");
    EXPECT_TRUE(between < block || between >= block + 5) << block << " " << between;
    EXPECT_GT(block, *std::max_element(taken.begin(), taken.end()));
    // Every table the next-ID rule serves got its index.
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$UNIQUE_FLAG = 1 AND "
                             "RDB$INDEX_NAME STARTING WITH 'TACCURO_'")
                  .value(0)
                  .toInt(),
              SharedArchive::idTables().size());
}

// The highest entry deleted by one program leaves its ID to nobody: not to the other
// program, not to a plain statement's entry gone at once, not after the next opening;
// and the history records each connection's address.
TEST_F(SharedArchiveTest, ADeletedEntrysIdIsNeverGivenAgain)
{
    const int highest = dm->ProssimoID("TPNOTA");
    Query::run(*dm->TSTPNota, "INSERT INTO TPNOTA (ID, DATA) VALUES (?, '2024-05-01')", {highest});
    dm->TSTPNota->commit();
    Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA WHERE ID = ?", {highest});
    dm->TSTPNota->commit();
    EXPECT_GT(other->ProssimoID("TPNOTA"), highest);
    exec(path, "INSERT INTO TPNOTA (ID, DATA) VALUES (?, '2024-05-02')", {highest + 50});
    exec(path, "DELETE FROM TPNOTA WHERE ID = ?", {highest + 50});
    EXPECT_GT(dm->ProssimoID("TPNOTA"), highest + 50);
    other.reset();
    dm = std::make_unique<TDM>(folder(), user);
    ASSERT_NO_THROW(openAllViews(*dm, archive()));
    EXPECT_GT(dm->ProssimoID("TPNOTA"), highest + 50);
    EXPECT_FALSE(firstRow(path, "SELECT INDIRIZZO FROM TSTORICO WHERE IDPNOTA = ?", {highest})
                     .value(0)
                     .toString()
                     .isEmpty());
}

// Rows that already repeat an ID keep the archive from its unique index: the archive
// opens all the same, the log says which table and which IDs, and new IDs stay apart.
TEST_F(SharedArchiveTest, RepeatedIdsKeepTheIndexOutAndTheLogSaysWhere)
{
    other.reset();
    dm.reset();
    exec(path, "DROP INDEX TACCURO_TRUBRICA_ID");
    exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (41, 'Primo')");
    exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (41, 'Secondo')");
    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    EXPECT_TRUE(firstRow(path, "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                               "'TACCURO_TRUBRICA_ID'")
                    .isEmpty());
    QFile log(ErrorLog(folder()).fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("La tabella TRUBRICA ha ID ripetuti")) << text.toStdString();
    EXPECT_TRUE(text.contains("ID ripetuti: 41")) << text.toStdString();
    const int a = dm->ProssimoID("TRUBRICA");
    EXPECT_GT(a, 41);
    EXPECT_GT(dm->ProssimoID("TRUBRICA"), a);
}

// A contact both programs hold: the second save after the first one's commit, the save
// of one the other deleted, and the save while the other's change is not yet committed
// are each told in Italian; nothing of either user is lost, and a reload lets the
// second user go on from the other's version.
TEST_F(SharedArchiveTest, ConflictsAreToldAndBothUsersDataStay)
{
    exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (101, 'Rossi Mario')");
    exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (102, 'Bianchi Ada')");
    exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (103, 'Verdi Gino')");
    TableView &mine = *dm->TRubrica;
    TableView &theirs = *other->TRubrica;
    mine.reopen();
    theirs.reopen();
    const auto phone = [&](int id) {
        return firstRow(path, "SELECT TELCASA FROM TRUBRICA WHERE ID = ?", {id}).value(0);
    };

    // Changed and committed by the other first.
    theirs.setCurrentRow(rowOf(theirs, 101));
    theirs.setValue("TELCASA", "111");
    theirs.post();
    other->TSTRubrica->commit();
    mine.setCurrentRow(rowOf(mine, 101));
    mine.setValue("TELCASA", "222");
    try {
        mine.post();
        ADD_FAILURE() << "the second save went through";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.kind(), RowConflictError::Kind::Changed);
        EXPECT_EQ(e.message(), "La scheda è stata modificata da un altro utente: Rossi Mario.");
    }
    EXPECT_EQ(phone(101), "111");
    EXPECT_TRUE(mine.isEditing());
    ASSERT_TRUE(mine.reloadCurrent());
    EXPECT_EQ(mine.value("TELCASA"), "111");
    mine.setValue("TELCASA", "222");
    EXPECT_NO_THROW(mine.post());
    dm->TSTRubrica->commit();
    EXPECT_EQ(phone(101), "222");

    // Deleted by the other: saving it and deleting it both say so.
    theirs.setCurrentRow(rowOf(theirs, 102));
    theirs.remove();
    other->TSTRubrica->commit();
    mine.setCurrentRow(rowOf(mine, 102));
    mine.setValue("TELCASA", "333");
    try {
        mine.post();
        ADD_FAILURE() << "a deleted contact was saved";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.kind(), RowConflictError::Kind::Gone);
        EXPECT_EQ(e.message(), "La scheda è stata eliminata da un altro utente: Bianchi Ada.");
    }
    EXPECT_FALSE(mine.reloadCurrent());
    mine.cancel();
    try {
        mine.remove();
        ADD_FAILURE() << "deleting a deleted contact said nothing";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.kind(), RowConflictError::Kind::Gone);
    }

    // Changed by the other and not yet committed: refused at once, not waited for.
    theirs.setCurrentRow(rowOf(theirs, 103));
    theirs.setValue("TELCASA", "444");
    theirs.post();
    mine.setCurrentRow(rowOf(mine, 103));
    mine.setValue("TELCASA", "555");
    QElapsedTimer t;
    t.start();
    try {
        mine.post();
        ADD_FAILURE() << "a save over an uncommitted change went through";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.message(), "La scheda è stata modificata da un altro utente: Verdi Gino.");
    }
    EXPECT_LT(t.elapsed(), 3000);
    other->TSTRubrica->commit();
    mine.cancel();
    EXPECT_EQ(phone(103), "444");
}

// Each watched table's change reaches the other program once committed, within a
// second, and not before.
TEST_F(SharedArchiveTest, CommittedChangesReachTheOtherProgramWithinASecond)
{
    QSignalSpy posted(other->Events, &ArchiveEvents::posted);
    ASSERT_TRUE(other->Events->isListening());
    const struct
    {
        const char *sql;
        const char *event;
    } cases[] = {
        {"INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE) VALUES (900, '2020-01-02', "
         "'x', 1)",
         "TACCURO_TPNOTA"},
        {"INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (900, 'x')", "TACCURO_TRUBRICA"},
        {"INSERT INTO TSCADENZE (ID, DATA, DESCRIZIONE, COMPLETATO) VALUES (900, "
         "'2020-01-02', 'x', 0)",
         "TACCURO_TSCADENZE"},
        {"DELETE FROM TPNOTA WHERE ID = 900", "TACCURO_TPNOTA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        posted.clear();
        Query::run(*dm->TSGenerico, c.sql);
        QCoreApplication::processEvents();
        QTest::qWait(300);
        EXPECT_EQ(posted.size(), 0) << "told before the commit";
        QElapsedTimer t;
        t.start();
        dm->TSGenerico->commit();
        while (posted.isEmpty() && t.elapsed() < 1000)
            QTest::qWait(10);
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted.first().first().toStringList(), QStringList{c.event});
        std::cout << "  " << c.event << " told after " << t.elapsed() << " ms\n";
    }
}

// The server goes away under a row being written: the user is told in Italian, the row
// stays as typed, and the next try connects again and writes it.
TEST_F(SharedArchiveTest, ALostConnectionIsMadeAgainAtTheRetryKeepingTheRow)
{
    TableView &journal = *dm->TPNota;
    const int id = dm->ProssimoID("TPNOTA");
    journal.append();
    journal.setValue("ID", id);
    journal.setValue("DATA", QDate(2021, 6, 1));
    journal.setValue("DESCRIZIONE", "Scritto prima della caduta");
    journal.setValue("CASSAAVERE", 12.5);
    cutConnections();
    try {
        journal.post();
        ADD_FAILURE() << "the write went through a cut connection";
    } catch (const ConnectionLostError &e) {
        EXPECT_TRUE(e.message().startsWith("Il server dell'archivio non è raggiungibile"))
            << e.message().toStdString();
    }
    EXPECT_EQ(journal.state(), TableView::State::Insert);
    EXPECT_EQ(journal.value("DESCRIZIONE"), "Scritto prima della caduta");
    ASSERT_NO_THROW(journal.post());
    ASSERT_NO_THROW(dm->TSTPNota->commit());
    EXPECT_EQ(firstRow(path, "SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA WHERE ID = ?", {id}),
              (QVariantList{"Scritto prima della caduta", 12.5}));
    // Listening again on the new connection.
    EXPECT_TRUE(dm->Events->isListening());
}

// A server that takes the connection and never answers, and one that answers late:
// the first gives up after the setting's time with the cause, the second opens.
TEST_F(SharedArchiveTest, ASilentServerGivesUpAfterItsTimeAndASlowOneOpens)
{
    other.reset();
    dm.reset();
    Settings(folder()).setValue("Firebird/ConnectTimeout", "2");
    const struct
    {
        double delay;
        bool opens;
    } cases[] = {{-1, false}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        LocalServer stalling;
        QString error;
        ASSERT_TRUE(stalling.start(
            "stallingserver.py",
            {"--delay", QString::number(c.delay), "--forward", "localhost:3050", "--limit", "30"},
            &error))
            << error.toStdString();
        TDM module(folder(), user);
        const QString remote =
            QString("127.0.0.1/%1:%2/Archivio 1.TCRDB").arg(stalling.port()).arg(sharedFolder());
        QElapsedTimer t;
        t.start();
        if (c.opens) {
            EXPECT_NO_THROW(module.connectArchive(remote));
            EXPECT_GE(t.elapsed(), 900);
        } else {
            try {
                module.connectArchive(remote);
                ADD_FAILURE() << "a silent server was taken for an archive";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains("il server non ha risposto entro 2 secondi"))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("\nCausa: ")) << e.message().toStdString();
            }
            EXPECT_GE(t.elapsed(), 1500);
            EXPECT_LT(t.elapsed(), 8000);
        }
        std::cout << "  delay " << c.delay << " s: " << (c.opens ? "opened" : "gave up")
                  << " after " << t.elapsed() << " ms\n";
    }
}
