/*
 * Checks that two windows pick up rows which another connection commits while they are open. Each
 * test inserts its starting rows, shows the window, adds more through othersAdd() and lets
 * qWaitFor() run the event loop for at most one second until the grid has the expected number of
 * rows.
 */
#include "app/tfmain.h"
#include "duedates/tfelencoscadenze.h"
#include "forms/listpanel.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/serverfixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

#include <QElapsedTimer>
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
