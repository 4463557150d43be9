#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/journalbalances.h"
#include "journalcore/journalstore.h"
#include "journalcore/vttotali.h"
#include "registerdriver.h"
#include "store/archiveevents.h"
#include "store/dberror.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/localserver.h"
#include "support/printers.h"
#include "support/serverfixture.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/changefollower.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>

// The journal register on an archive of the Firebird server while another program
// (a connection of its own, committing at once) writes the same journal.
class SharedRegisterTest : public SharedSessionFixture
{
protected:
    void TearDown() override
    {
        m_register.reset();
        SharedSessionFixture::TearDown();
    }

    // An entry written and committed by the other program.
    void othersAdd(int id, const QDate &date, const QString &operation, double cashIn)
    {
        exec(path,
             "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CONTROPARTE, CASSAAVERE, "
             "CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES (?, ?, ?, 'Varie', "
             "'Generica', ?, 0, 0, 0, 0)",
             {id, date, operation, cashIn});
    }

    TFElencoPNota *openRegister(int monthIndex, int yearValue)
    {
        m_register = std::make_unique<TFElencoPNota>();
        EXPECT_TRUE(showActive(m_register.get()));
        choose(*m_register, monthIndex, yearValue);
        return m_register.get();
    }
    QTableView *grid() const { return child<QTableView>(*m_register, "registerGrid"); }
    int currentId() const { return m_register->rowSet().row(m_register->currentRow()).Id; }
    void expectPlainOpenings() const
    {
        const OpeningBalances plain = JournalBalances::referenceOpenings(*dm, m_register->filter());
        EXPECT_EQ(m_register->balances().opening.values.cash, plain.values.cash);
        EXPECT_EQ(m_register->balances().opening.values.bank, plain.values.bank);
        EXPECT_EQ(m_register->balances().opening.values.offCash, plain.values.offCash);
    }
    // The editor that `step` opens gets `operation` typed over its text and is saved.
    static void typeAndSave(TFPNota &e, const QString &operation, const QString &cash)
    {
        auto *text = e.findChild<QPlainTextEdit *>("EOperazione");
        text->selectAll();
        typeText(text, operation);
        QLineEdit *amount = e.findChild<QLineEdit *>("EImporto");
        amount->selectAll();
        typeText(amount, cash);
        QTest::keyClick(&e, Qt::Key_F10);
    }

    std::unique_ptr<TFElencoPNota> m_register;
};

// The commit of the register's own save is where an entry another program wrote in an
// earlier month comes into the sums it keeps per day: with no event to tell it (the
// server's event port may be closed by a firewall), a month change after that save
// shows the openings the plain sums give.
TEST_F(SharedRegisterTest, AnEarlierEntryOfAnotherProgramCountsAfterASaveAndAMonthChange)
{
    dm->Events->stop();
    othersAdd(1, {2020, 3, 2}, "Marzo", 100);
    othersAdd(2, {2020, 5, 4}, "Maggio", 50);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 1);
    EXPECT_EQ(r->balances().opening.values.cash, 100.0);

    othersAdd(3, {2020, 4, 6}, "Aprile, dall'altro programma", 30);
    onEditor<TFPNota>([](TFPNota &e) { typeAndSave(e, "Maggio, corretto", "55"); });
    child<QPushButton>(*r, "BModifica")->click();
    ASSERT_EQ(r->rowSet().row(0).Operazione, "Maggio, corretto");

    choose(*r, 6, 2020);
    EXPECT_EQ(r->balances().opening.values.cash, 185.0);
    expectPlainOpenings();
}

// A burst of another program's commits, one entry each: the notices are merged, so the
// register reads its rows a few times in all, not once per commit, and ends with all.
TEST_F(SharedRegisterTest, ABurstOfCommitsIsFollowedByFewRefreshes)
{
    TFElencoPNota *r = openRegister(5, 2020);
    const ChangeFollower *follower = r->changeFollower();
    const int before = follower->refreshCount();
    constexpr int kCommits = 60;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kCommits; ++i) {
        othersAdd(i, QDate(2020, 5, 1 + i % 28), QStringLiteral("Voce %1").arg(i), i);
        QCoreApplication::processEvents(); // the register gets each notice as it comes
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->rowSet().size() == kCommits; }, 5000));
    const int refreshes = follower->refreshCount() - before;
    const qint64 ms = t.elapsed();
    EXPECT_LE(refreshes, ms / ChangeFollower::Timing().mergeMs + 2)
        << refreshes << " refreshes in " << ms << " ms";
}

// Another program's commit while the user moves through the rows waits for a pause,
// so that no key waits for a refresh the user did not ask for; then it shows.
TEST_F(SharedRegisterTest, ACommitWhileTheUserWorksShowsAtThePause)
{
    for (int i = 1; i <= 10; ++i)
        othersAdd(i, QDate(2020, 5, 1 + i), QStringLiteral("Voce %1").arg(i), i);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 10);
    ChangeFollower::Timing timing;
    timing.userPauseMs = 3000; // longer than any stall of a busy machine between two keys
    r->changeFollower()->setTiming(timing);
    const auto press = [&](int times) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(grid(), i % 2 ? Qt::Key_Down : Qt::Key_Up);
            QTest::qWait(100);
        }
    };
    press(2);
    othersAdd(11, {2020, 5, 20}, "Mentre l'utente lavora", 5);
    for (int i = 0; i < 50 && !r->changeFollower()->isPending(); ++i)
        press(1);
    ASSERT_TRUE(r->changeFollower()->isPending());
    press(10);
    EXPECT_EQ(r->rowSet().size(), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->rowSet().size() == 11; }, 8000));
}

// Entries another program deletes or adds above the rows in view move neither the
// user's entry nor the entry at the top of the grid: the place is kept by entry.
TEST_F(SharedRegisterTest, RowsChangedAboveKeepTheViewOnTheSameEntries)
{
    for (int i = 1; i <= 40; ++i)
        othersAdd(i, QDate(2020, 5, 1 + (i - 1) / 2), QStringLiteral("Voce %1").arg(i), i);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 40);
    QTableView *g = grid();
    r->setCurrentRow(25);
    g->scrollTo(g->model()->index(20, 0), QAbstractItemView::PositionAtTop);
    const int id = currentId();
    const qint64 top = r->rowSet().row(g->rowAt(0)).Id;
    ASSERT_GT(g->rowAt(0), 3);

    exec(path, "DELETE FROM TPNOTA WHERE ID IN (1, 2, 3)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->rowSet().size() == 37; }, 3000));
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(r->rowSet().row(g->rowAt(0)).Id, top);

    othersAdd(50, {2020, 5, 1}, "In cima, dall'altro programma", 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->rowSet().size() == 38; }, 3000));
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(r->rowSet().row(g->rowAt(0)).Id, top);
}

// Another program's entries appear within a second of its commit, the user's row and
// scroll position kept, and the openings follow an earlier month's entry at once.
TEST_F(SharedRegisterTest, AnotherProgramsCommitShowsWithinASecondOnTheSameRow)
{
    for (int i = 1; i <= 40; ++i)
        othersAdd(i, QDate(2020, 5, 1 + (i - 1) / 2), QStringLiteral("Voce %1").arg(i), i);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 40);
    QTableView *g = grid();
    ASSERT_GT(g->verticalScrollBar()->maximum(), 0);
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum() / 2);
    r->setCurrentRow(20);
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum() / 2);
    const int id = currentId();
    const int scroll = g->verticalScrollBar()->value();

    QElapsedTimer t;
    t.start();
    othersAdd(41, {2020, 5, 31}, "Dall'altro programma", 7);
    othersAdd(42, {2020, 4, 30}, "Aprile, dall'altro programma", 1000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return r->rowSet().size() == 41 && r->balances().opening.values.cash == 1000; },
        1000))
        << r->rowSet().size() << " rows after " << t.elapsed() << " ms";
    EXPECT_EQ(r->rowSet().row(40).Operazione, "Dall'altro programma");
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(g->verticalScrollBar()->value(), scroll);
    expectPlainOpenings();
    EXPECT_EQ(r->balances().closing.cash, 1000 + 820 + 7);
}

// The user saves an entry that another user changed since the editor opened: the
// message in Italian, the other's version offered and taken, then the user's change
// saved over it; nothing of either is lost, and no engine text reaches the user.
TEST_F(SharedRegisterTest, AnEntryAnotherUserChangedIsOfferedToReloadThenSaved)
{
    othersAdd(1, {2020, 5, 3}, "Affitto", 500);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 1);
    user->confirmAnswers.enqueue(true);
    QString reloaded;
    onEditor<TFPNota>([&](TFPNota &e) {
        exec(path, "UPDATE TPNOTA SET DESCRIZIONE = 'Affitto di maggio' WHERE ID = 1");
        typeAndSave(e, "Affitto mio", "600");
        ASSERT_TRUE(e.isVisible());
        reloaded = e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText();
        QLineEdit *amount = e.findChild<QLineEdit *>("EImporto");
        amount->selectAll();
        typeText(amount, "600");
        QTest::keyClick(&e, Qt::Key_F10);
    });
    child<QPushButton>(*r, "BModifica")->click();
    EXPECT_EQ(user->confirmations,
              QStringList{"Il movimento è stato modificato da un altro utente: 03/05/2020 "
                          "Affitto.\nRicaricarlo come l'altro utente l'ha salvato? Le modifiche "
                          "scritte qui andranno perse."});
    EXPECT_EQ(reloaded, "Affitto di maggio");
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
    EXPECT_EQ(firstRow(path, "SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA WHERE ID = 1"),
              (QVariantList{"Affitto di maggio", 600.0}));
    EXPECT_EQ(r->rowSet().row(0).AvereC, 600.0);
}

// An entry another user deleted: saving it and deleting it each say so in Italian,
// and the register shows the journal as it is.
TEST_F(SharedRegisterTest, AnEntryAnotherUserDeletedIsToldOnSaveAndOnDelete)
{
    othersAdd(1, {2020, 5, 3}, "Affitto", 500);
    othersAdd(2, {2020, 5, 4}, "Luce", 80);
    TFElencoPNota *r = openRegister(5, 2020);
    ASSERT_EQ(r->rowSet().size(), 2);
    r->setCurrentRow(0);
    onEditor<TFPNota>([&](TFPNota &e) {
        exec(path, "DELETE FROM TPNOTA WHERE ID = 1");
        typeAndSave(e, "Affitto mio", "600");
    });
    child<QPushButton>(*r, "BModifica")->click();
    EXPECT_EQ(
        user->notices,
        QStringList{"Il movimento è stato eliminato da un altro utente: 03/05/2020 Affitto."});
    EXPECT_EQ(r->rowSet().size(), 1);

    r->setCurrentRow(0);
    exec(path, "DELETE FROM TPNOTA WHERE ID = 2"); // not yet told: no events run here
    user->confirmAnswers.enqueue(true);
    child<QPushButton>(*r, "BElimina")->click();
    EXPECT_EQ(user->notices.value(1),
              "Il movimento è stato eliminato da un altro utente: 04/05/2020 Luce.");
    EXPECT_EQ(r->rowSet().size(), 0);
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
}

// The server stops while an entry is being typed and starts again (here the archive is
// reached through a relay that is stopped and started on the same port): each save
// while it is away says so in Italian and keeps the entry in the editor; the first
// save once it is back connects again and writes the entry.
TEST_F(SharedRegisterTest, AServerThatStopsAndStartsAgainKeepsTheEntryForTheRetry)
{
    m_register.reset();
    dm.reset();
    LocalServer relay;
    QString error;
    ASSERT_TRUE(
        relay.start("stallingserver.py", {"--delay", "0", "--forward", "localhost:3050"}, &error))
        << error.toStdString();
    const QString port = QString::number(relay.port());
    path = shareArchive("127.0.0.1/" + port + ":");
    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    TFElencoPNota *r = openRegister(5, 2020);
    QStringList kept;
    onEditor<TFPNota>([&](TFPNota &e) {
        auto *date = e.findChild<DateBox *>("DBDate");
        date->setFocus();
        date->selectAll();
        typeText(date, "12052020");
        relay.stop();
        typeAndSave(e, "Scritto durante la caduta", "12");
        kept << e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText();
        QTest::keyClick(&e, Qt::Key_F10); // still away
        kept << e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText();
        ASSERT_TRUE(relay.start("stallingserver.py",
                                {"--delay", "0", "--forward", "localhost:3050", "--port", port},
                                &error))
            << error.toStdString();
        ASSERT_TRUE(e.isVisible());
        QTest::keyClick(&e, Qt::Key_F10);
    });
    child<QPushButton>(*r, "BNuovo")->click();
    ASSERT_GE(user->errors.size(), 2);
    for (const QString &e : std::as_const(user->errors))
        EXPECT_TRUE(e.contains("Il server dell'archivio non è raggiungibile")) << e.toStdString();
    EXPECT_EQ(kept, QStringList(2, "Scritto durante la caduta"));
    EXPECT_EQ(firstRow(path, "SELECT DESCRIZIONE, CASSAAVERE, DATA FROM TPNOTA"),
              (QVariantList{"Scritto durante la caduta", 12.0, QDate(2020, 5, 12)}));
    ASSERT_EQ(r->rowSet().size(), 1);
}

// A save step's conflict with another user is the step's own row, not the entry: it is
// told as it is, with no offer to reload the entry, and the editor keeps what was
// typed, nothing of the save stored.
TEST_F(SharedRegisterTest, AStepsConflictIsToldWithoutOfferingToReloadTheEntry)
{
    othersAdd(1, {2020, 5, 3}, "Affitto", 500);
    dm->TSTPNota->commit();
    const QString conflict =
        QStringLiteral("La scadenza è stata modificata da un altro utente: 03/05/2020 Affitto.");
    TFPNota e(*JournalStore(*dm).load(1));
    e.addSaveStep([&](RecordWrite &, const JournalEntry &) {
        throw RowConflictError(conflict, RowConflictError::Kind::Changed);
    });
    ASSERT_TRUE(showActive(&e));
    typeAndSave(e, "Affitto mio", "600");
    EXPECT_TRUE(user->confirmations.isEmpty()) << user->confirmations.join('\n').toStdString();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].contains(conflict)) << user->errors[0].toStdString();
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText(), "Affitto mio");
    EXPECT_EQ(firstRow(path, "SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA WHERE ID = 1"),
              (QVariantList{"Affitto", 500.0}));
    e.BAnnullaClick();
}
