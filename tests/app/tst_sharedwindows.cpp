#include "app/tfmain.h"
#include "contacts/tfelencoanagrafiche.h"
#include "duedates/tfelencoscadenze.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "forms/listpanel.h"
#include "journal/tfelencopnota.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/serverfixture.h"
#include "support/windowdriver.h"
#include "widgets/changefollower.h"
#include "widgets/datagrid.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// The main window's reminders and the schedule on an archive of the Firebird server,
// while another program (a connection of its own, committing at once) adds due dates.
class SharedWindowsTest : public SharedSessionFixture
{
protected:
    void othersAdd(int id, const QString &text, const QDate &date)
    {
        exec(path,
             "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
             "VALUES (?, ?, ?, 0, 10)",
             {id, text, date});
    }
    // The caller passes the grid's row count, so the result covers just the rows on display.
    static QStringList listed(const TableView &view, int rows)
    {
        QStringList out;
        for (int row = 0; row < rows; ++row)
            out << view.value(row, "DESCRIZIONE").toString();
        return out;
    }
};

TEST_F(SharedWindowsTest, TheRemindersFollowAnotherProgramsDueDatesWithinASecond)
{
    // The window is told this date is today, so 10 and 11 May 2020 count as reminders and 10 June
    // does not, whenever the test runs.
    const QDate today(2020, 5, 10);
    othersAdd(1, "Affitto", today);
    dm->TScadenze->reopen();
    auto window = std::make_unique<TFMain>();
    window->setToday([today] { return today; });
    ASSERT_TRUE(showExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(listed(*dm->TScadenze, window->reminderGrid()->rows()), QStringList{"Affitto"});

    QElapsedTimer t;
    t.start();
    othersAdd(2, "Bollo auto", today.addDays(1));
    othersAdd(3, "Fra un mese", today.addMonths(1)); // beyond tomorrow: not a reminder
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->reminderGrid()->rows() == 2; }, 1000))
        << window->reminderGrid()->rows() << " rows after " << t.elapsed() << " ms";
    EXPECT_EQ(listed(*dm->TScadenze, window->reminderGrid()->rows()),
              (QStringList{"Affitto", "Bollo auto"}));
}

TEST_F(SharedWindowsTest, TheScheduleFollowsAnotherProgramsDueDatesOnTheSameRow)
{
    // Counting from the first of the month keeps both dates in the current month, even on its last
    // day.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    othersAdd(1, "Primo", first);
    othersAdd(2, "Secondo", first.addDays(1));
    TFElencoScadenze schedule;
    ASSERT_TRUE(showActive(&schedule));
    ASSERT_EQ(schedule.panel()->grid()->rows(), 2);
    dm->TScadenze->setCurrentRow(1);

    QElapsedTimer t;
    t.start();
    // Dated like "Primo", before "Secondo": the current row must follow its record, not its
    // number.
    othersAdd(3, "Dall'altro programma", first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return schedule.panel()->grid()->rows() == 3; }, 1000))
        << schedule.panel()->grid()->rows() << " rows after " << t.elapsed() << " ms";
    EXPECT_EQ(dm->TScadenze->value("DESCRIZIONE"), "Secondo");
}

// The due-date editor over a due date another program changes meanwhile: the save says
// so and offers the other's version, which the editor then shows; saved again, the
// change goes through over it. One the other deleted closes the editor.
TEST_F(SharedWindowsTest, TheDueDateEditorOffersAnotherProgramsChange)
{
    othersAdd(1, "Affitto", QDate(2020, 5, 10));
    othersAdd(2, "Bollo", QDate(2020, 5, 11));
    {
        TFScadenze editor(*DueDateStore(*dm).load(1));
        ASSERT_TRUE(showActive(&editor));
        exec(path, "UPDATE TSCADENZE SET DESCRIZIONE = 'Affitto (loro)' WHERE ID = 1");
        editor.amountBox()->setText("90");
        user->confirmAnswers << true;
        EXPECT_FALSE(editor.save());
        EXPECT_EQ(user->confirmations.value(0),
                  "La scadenza è stata modificata da un altro utente: 10/05/2020 Affitto.\n"
                  "Ricaricarla come l'altro utente l'ha salvata? Le modifiche scritte qui "
                  "andranno perse.");
        EXPECT_EQ(editor.descriptionBox()->toPlainText(), "Affitto (loro)");
        EXPECT_EQ(editor.amountBox()->text(), "10");
        editor.amountBox()->setText("90");
        EXPECT_TRUE(editor.save());
        EXPECT_EQ(rows(path, "SELECT DESCRIZIONE, IMPORTO FROM TSCADENZE WHERE ID = 1"),
                  (QList<QVariantList>{{QString("Affitto (loro)"), 90.0}}));
    }
    TFScadenze editor(*DueDateStore(*dm).load(2));
    ASSERT_TRUE(showActive(&editor));
    exec(path, "DELETE FROM TSCADENZE WHERE ID = 2");
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(user->notices.value(0),
              "La scadenza è stata eliminata da un altro utente: 11/05/2020 Bollo.");
    EXPECT_FALSE(editor.isVisible());
}

// Each window that follows the others, with a modal window opened over it (an editor,
// a question) when another program commits: the change waits, kept, while the modal
// window is up, and shows once it closes.
struct FollowingWindow
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    // The other program's write, with a number of its own.
    std::function<void(const QString &path, int n)> othersWrite;
    std::function<int(QWidget &)> shown; // rows the window shows
};

class ModalWindowTest : public SharedWindowsTest,
                        public ::testing::WithParamInterface<FollowingWindow>
{
};

TEST_P(ModalWindowTest, AChangeMadeUnderAModalWindowShowsWhenItCloses)
{
    const FollowingWindow &w = GetParam();
    w.othersWrite(path, 1);
    const std::unique_ptr<QWidget> window = w.open();
    ASSERT_TRUE(showActive(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.shown(*window) == 1; }, 3000)) << w.shown(*window);
    auto *follower = window->findChild<ChangeFollower *>();
    ASSERT_NE(follower, nullptr);

    QDialog question(window.get());
    question.setModal(true);
    question.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &question; }));
    w.othersWrite(path, 2);
    // Told, and kept for later: nothing is read under the modal window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower->isPending(); }, 3000));
    EXPECT_EQ(w.shown(*window), 1);

    question.reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.shown(*window) == 2; }, 3000))
        << w.shown(*window) << " rows after the modal window closed";
    EXPECT_FALSE(follower->isPending());
}

namespace {

void othersAddEntry(const QString &path, int n)
{
    ArchiveFixture::exec(path,
                         "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CONTROPARTE, "
                         "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES "
                         "(?, ?, ?, 'Varie', 'Generica', 10, 0, 0, 0, 0)",
                         {n, QDate::currentDate(), QStringLiteral("Voce %1").arg(n)});
}

void othersAddDueDate(const QString &path, int n)
{
    ArchiveFixture::exec(path,
                         "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
                         "VALUES (?, ?, ?, 0, 10)",
                         {n, QStringLiteral("Scadenza %1").arg(n), QDate::currentDate()});
}

void othersAddContact(const QString &path, int n)
{
    ArchiveFixture::exec(path, "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, ?)",
                         {n, QStringLiteral("Contatto %1").arg(n)});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    EveryFollowingWindow, ModalWindowTest,
    ::testing::Values(
        FollowingWindow{
            "register", [] { return std::make_unique<TFElencoPNota>(); }, othersAddEntry,
            [](QWidget &w) { return int(static_cast<TFElencoPNota &>(w).rowSet().size()); }},
        FollowingWindow{
            "schedule", [] { return std::make_unique<TFElencoScadenze>(); }, othersAddDueDate,
            [](QWidget &w) { return static_cast<TFElencoScadenze &>(w).panel()->grid()->rows(); }},
        FollowingWindow{"reminders", [] { return std::make_unique<TFMain>(); }, othersAddDueDate,
                        [](QWidget &w) { return static_cast<TFMain &>(w).reminderGrid()->rows(); }},
        FollowingWindow{"contacts", [] { return std::make_unique<TFElencoAnagrafiche>(); },
                        othersAddContact,
                        [](QWidget &w) {
                            return static_cast<TFElencoAnagrafiche &>(w).contacts()->grid()->rows();
                        }}),
    [](const ::testing::TestParamInfo<FollowingWindow> &info) {
        return std::string(info.param.name);
    });

// The contacts list follows another program's change of a contact, so that the card
// opens on the contact as it is now and its save is not refused as a conflict.
TEST_F(SharedWindowsTest, TheContactsListFollowsAnotherProgramsChange)
{
    othersAddContact(path, 1);
    TFElencoAnagrafiche list;
    ASSERT_TRUE(showActive(&list));
    ASSERT_EQ(dm->TRubrica->value("DENOMINAZIONE"), "Contatto 1");
    exec(path, "UPDATE TRUBRICA SET DENOMINAZIONE = 'Rossi Mario' WHERE ID = 1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dm->TRubrica->value("DENOMINAZIONE") == "Rossi Mario"; }, 3000));
}
