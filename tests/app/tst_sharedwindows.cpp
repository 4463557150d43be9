#include "app/tfmain.h"
#include "duedates/tfelencoscadenze.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "forms/listpanel.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/serverfixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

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
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    othersAdd(1, "Primo", first);
    othersAdd(2, "Secondo", first.addDays(1));
    TFElencoScadenze schedule;
    ASSERT_TRUE(showActive(&schedule));
    ASSERT_EQ(schedule.panel()->grid()->rows(), 2);
    dm->TScadenze->setCurrentRow(1);

    QElapsedTimer t;
    t.start();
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
