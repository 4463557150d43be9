/*
 * Drives one due date from unpaid to fully paid through the real windows, then reads the result
 * back from the register. The fixture builds a session on the test archive, and start() goes
 * through the archive and password windows to reach the main window. From there the test opens the
 * schedule, pays in two parts through the entry editor, and checks the schedule after each part.
 * Each window is handled by a callback that runs while the step that opened it is still in
 * progress, so the callbacks nest as the windows do.
 */
#include "app/session.h"
#include "app/tfmain.h"
#include "app/tfpassword.h"
#include "duedates/tfelencoscadenze.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "journal/tfelencopnota.h"
#include "journalcore/vttotali.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/picturebutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

// A due date paid from the schedule, as a user does it: through the program's own
// windows from the main window, to the register that shows the entry.
class SchedulePaymentTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the session is built on its dm.
        ArchiveFixture::SetUp();
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the session refers to dm, so it goes before the base fixture
        // cleans up.
        session.reset();
        ArchiveFixture::TearDown();
    }

    // Returns null if the session has no TFMain, so callers check the result. The checks in here
    // are EXPECT because gtest's ASSERT macros need a function that returns void.
    TFMain *start()
    {
        bool started = false;
        throughWindow(
            "Seleziona Archivio Database", [&] { started = session->start(); },
            [](QWidget &w) {
                // The click on "&Apri" is itself the step that brings up the password window,
                // hence the second throughWindow inside the first one's handler.
                throughWindow(
                    "Password", [&] { clickButton(w, "&Apri"); },
                    [](QWidget &p) {
                        auto *password = qobject_cast<TFPassword *>(&p);
                        password->passwordBox()->setFocus();
                        QTest::keyClicks(password->passwordBox(), "9172");
                        clickButton(p, "&Entra");
                    });
            });
        EXPECT_TRUE(started) << user->notices.join('\n').toStdString();
        auto *main = qobject_cast<TFMain *>(session->mainWindow());
        EXPECT_TRUE(main && waitActive(main));
        return main;
    }

    std::unique_ptr<Session> session;
};

TEST_F(SchedulePaymentTest, PayingFromTheScheduleShowsInTheRegisterAndCompletesTheDueDate)
{
    const QDate today = QDate::currentDate();
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (100, 'Immobiliare Rossi')");
    // Inserted before start(), so the main window already finds the row when it first fills its
    // reminders. The amount is the base of all later figures: 450 - 200 leaves 250, and 250 - 250
    // leaves nothing.
    exec(archive(),
         "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
         "VALUES (50, 'Affitto', 'Immobiliare Rossi', ?, 0, 450)",
         {today});
    TFMain *main = start();
    ASSERT_NE(main, nullptr);
    auto *reminders = child<QTableView>(*main, "DBGScadenze");
    ASSERT_NE(reminders, nullptr);
    EXPECT_EQ(reminders->model()->rowCount(), 1) << "due today: a reminder";

    // "Re&gistra Pagamento": the editor proposes the payment; the amount typed is what
    // is paid.
    const auto pay = [&](QWidget &schedule, const QString &expectedAmount, const char *typed) {
        throughWindow(
            "Scrittura Contabile",
            [&] {
                // The shortcut goes to the focus widget, which is null while no window of the
                // program is active. On the second payment the schedule must first become active
                // again after the editor has closed.
                ASSERT_TRUE(waitActive(&schedule));
                // Alt+G is the mnemonic in the button's caption, "Re&gistra Pagamento".
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
            },
            [&](QWidget &editor) {
                EXPECT_EQ(child<DateBox>(editor, "DBDate")->date(), today);
                EXPECT_EQ(child<QComboBox>(editor, "CBInt")->currentText(), "Immobiliare Rossi");
                EXPECT_EQ(child<QPlainTextEdit>(editor, "EOperazione")->toPlainText(), "Affitto");
                auto *cashOut = child<QLineEdit>(editor, "EUscitaCassa");
                EXPECT_EQ(cashOut->text(), expectedAmount);
                cashOut->setFocus();
                // Typing replaces the proposed amount only if it is selected; otherwise 200 would
                // be added to the digits of 450.
                cashOut->selectAll();
                QTest::keyClicks(cashOut, QLatin1String(typed));
                clickButton(editor, "&Salva (F10)");
            });
    };
    throughWindow(
        "Elenco  Scadenze", [&] { click(main->findChild<PictureButton *>("LbButton6")); },
        [&](QWidget &w) {
            auto *schedule = qobject_cast<TFElencoScadenze *>(&w);
            ASSERT_NE(schedule, nullptr);
            ASSERT_EQ(DM->TScadenze->rowCount(), 1);
            EXPECT_EQ(schedule->payButton()->text(), "Re&gistra Pagamento");
            EXPECT_EQ(schedule->paymentsList()->rowCount(), 0);

            // In part: open, with the rest beside the amount and under the grid.
            pay(w, "450", "200");
            ASSERT_EQ(DM->TScadenze->rowCount(), 1);
            EXPECT_EQ(DM->TScadenze->value(QStringLiteral("COMPLETATO")).toInt(), 0);
            // This model pointer is used again after the second payment and the filter change, so
            // the grid has to keep the same model object throughout.
            const QAbstractItemModel *grid = schedule->panel()->grid()->model();
            EXPECT_EQ(grid->index(0, 3).data().toString(), "€ 450,00 (resta € 250,00)");
            EXPECT_EQ(schedule->restLabel()->text(), "Resta da pagare: € 250,00");
            ASSERT_EQ(schedule->paymentsList()->rowCount(), 1);

            // The rest: completed, hidden with the completed ones, struck through without.
            pay(w, "250", "250");
            EXPECT_EQ(DM->TScadenze->rowCount(), 0);
            // The completed row is filtered out until this box is cleared, and the value and font
            // checks below need a row to read.
            schedule->hideCompleted()->setChecked(false);
            ASSERT_EQ(DM->TScadenze->rowCount(), 1);
            EXPECT_EQ(DM->TScadenze->value(QStringLiteral("COMPLETATO")).toInt(), 1);
            EXPECT_TRUE(grid->index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
            EXPECT_EQ(schedule->restLabel()->text(), "");
            ASSERT_EQ(schedule->paymentsList()->rowCount(), 2);
            EXPECT_EQ(schedule->paymentsList()->item(0, 0)->text(), Formats::date(today));
            EXPECT_EQ(schedule->paymentsList()->item(0, 1)->text(), "Affitto");
            // Payments are listed in the order they were made, 200 before 250.
            EXPECT_EQ(schedule->paymentsList()->item(0, 2)->text(), "€ 200,00");
            EXPECT_EQ(schedule->paymentsList()->item(1, 2)->text(), "€ 250,00");
            press(w, Qt::Key_Escape);
        });
    ASSERT_TRUE(waitActive(main));
    EXPECT_EQ(reminders->model()->rowCount(), 0) << "paid: no longer a reminder";

    throughWindow(
        "Elenco Movimenti", [&] { click(main->findChild<PictureButton *>("LbButton1")); },
        [&](QWidget &w) {
            auto *reg = qobject_cast<TFElencoPNota *>(&w);
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg->rowSet().size(), 2);
            const VTTotali::Row &entry = reg->rowSet().row(0);
            EXPECT_EQ(entry.Operazione, "Affitto");
            EXPECT_EQ(entry.Controparte, "Immobiliare Rossi");
            // The amounts typed into EUscitaCassa arrive here, one entry per payment rather than a
            // single one of 450. Both are whole numbers, exact in floating point, so plain
            // equality is enough.
            EXPECT_EQ(entry.DareC, 200.0);
            EXPECT_EQ(reg->rowSet().row(1).DareC, 250.0);
            clickButton(w, "Visualizza Dettagli");
            auto *paid = child<QLabel>(w, "detScadenza");
            ASSERT_NE(paid, nullptr);
            // isVisible() is true only if the parents are shown too, so this also proves that the
            // click opened the details.
            EXPECT_TRUE(paid->isVisible());
            // Both entries pay the same due date, so the expected text does not depend on which of
            // them is current.
            EXPECT_EQ(paid->text(),
                      Formats::date(today) + QStringLiteral(" Affitto - Immobiliare Rossi"));
            press(w, Qt::Key_Escape);
        });
}
