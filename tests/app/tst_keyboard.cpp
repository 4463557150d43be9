// The first hour of a new user with the keyboard alone: the archive and its password,
// the register's month and period, a new entry, the schedule with a new due date, the
// main window's reminders and icon buttons, the contacts with a new card. Every step
// is a key pressed where the focus is, in the program's real windows.

#include "app/session.h"
#include "app/tfmain.h"
#include "formats/formats.h"
#include "journal/tfelencopnota.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"
#include "widgets/picturebutton.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A key pressed as the user presses it: to whatever has the focus.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, k, modifiers);
}

void type(const QString &text)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    typeText(QApplication::focusWidget(), text);
}

QString digits(const QDate &d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

} // namespace

class KeyboardTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
    }
    void TearDown() override
    {
        session.reset();
        ArchiveFixture::TearDown();
    }

    std::unique_ptr<Session> session;
};

TEST_F(KeyboardTest, FirstHourWithTheKeyboardAlone)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const QDate last(today.year(), today.month(), today.daysInMonth());

    // "&Apri" is the selection's default button; the password box has the focus.
    bool started = false;
    throughWindow(
        "Seleziona Archivio Database", [&] { started = session->start(); },
        [&](QWidget &w) {
            ASSERT_TRUE(waitActive(&w));
            throughWindow(
                "Password", [] { key(Qt::Key_Return); },
                [](QWidget &w) {
                    ASSERT_TRUE(waitActive(&w));
                    type(QStringLiteral("9172"));
                    key(Qt::Key_Return);
                });
        });
    ASSERT_TRUE(started) << user->notices.join('\n').toStdString();
    auto *main = qobject_cast<TFMain *>(session->mainWindow());
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(waitActive(main));

    // "&Prima Nota": the register, the focus on its grid.
    throughWindow(
        "Elenco Movimenti", [] { key(Qt::Key_P, Qt::AltModifier); },
        [&](QWidget &w) {
            ASSERT_TRUE(waitActive(&w));
            auto *reg = qobject_cast<TFElencoPNota *>(&w);
            ASSERT_NE(reg, nullptr);
            auto *grid = child<QTableView>(w, "registerGrid");
            EXPECT_EQ(w.focusWidget(), grid);
            key(Qt::Key_Tab);
            EXPECT_NE(w.focusWidget(), grid) << "Tab leaves the grid";

            // The month: "Ann&o", one Shift+Tab to the month list, an arrow.
            key(Qt::Key_O, Qt::AltModifier);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            const int month = today.month() > 1 ? today.month() - 1 : 2;
            key(today.month() > 1 ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_EQ(reg->fromText(), Formats::date(QDate(today.year(), month, 1)));

            // The period: "&Dal" and "&Al", the dates typed.
            key(Qt::Key_D, Qt::AltModifier);
            type(digits(first));
            key(Qt::Key_A, Qt::AltModifier);
            type(digits(last));
            key(Qt::Key_Tab);
            EXPECT_EQ(reg->monthText(), "<PERIODO>");
            EXPECT_EQ(reg->filter().periodStart, first);
            EXPECT_EQ(reg->filter().periodEnd, last);

            // "&Nuovo Movimento": the operation has the focus, Tab goes to the cash
            // received, F10 saves.
            throughWindow(
                "Scrittura Contabile", [] { key(Qt::Key_N, Qt::AltModifier); },
                [](QWidget &w) {
                    ASSERT_TRUE(waitActive(&w));
                    type(QStringLiteral("Incasso del giorno"));
                    key(Qt::Key_Tab);
                    type(QStringLiteral("125,50"));
                    key(Qt::Key_F10);
                });
            ASSERT_EQ(reg->rowSet().size(), 1);
            EXPECT_EQ(reg->rowSet().row(0).AvereC, 125.5);
            EXPECT_EQ(reg->currentRow(), 0);
            ASSERT_TRUE(waitActive(&w)); // back from the editor
            key(Qt::Key_Escape);
        });

    ASSERT_TRUE(waitActive(main));
    // "&Scadenzario": a due date of today, typed in the card "&Nuova Scadenza" opens.
    throughWindow(
        "Elenco  Scadenze", [] { key(Qt::Key_S, Qt::AltModifier); },
        [&](QWidget &w) {
            ASSERT_TRUE(waitActive(&w));
            throughWindow(
                "Scadenze", [] { key(Qt::Key_N, Qt::AltModifier); },
                [&](QWidget &w) {
                    ASSERT_TRUE(waitActive(&w));
                    type(digits(today));
                    key(Qt::Key_Tab); // the counterpart
                    key(Qt::Key_Tab);
                    type(QStringLiteral("Affitto del negozio"));
                    key(Qt::Key_Tab);
                    type(QStringLiteral("850"));
                    key(Qt::Key_F10);
                });
            ASSERT_TRUE(waitActive(&w)); // back from the editor
            key(Qt::Key_Escape);
        });

    // The reminder lists it; Tab leaves the list for the buttons, and the icon
    // buttons are reached and pressed with Enter.
    ASSERT_TRUE(waitActive(main));
    DataGrid *reminders = main->reminderGrid();
    ASSERT_EQ(reminders->rows(), 1);
    for (int i = 0; i < 10 && QApplication::focusWidget() != reminders; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), reminders) << "Tab reaches the reminders";
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), main->button(Screen::Register));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), main->button(Screen::About));
    throughWindow(
        "Informazioni", [] { key(Qt::Key_Return); },
        [](QWidget &w) {
            ASSERT_TRUE(waitActive(&w));
            key(Qt::Key_Escape);
        });

    // "&Rubrica": a new card, its category chosen with an arrow, the name typed.
    ASSERT_TRUE(waitActive(main));
    throughWindow(
        "Rubrica", [] { key(Qt::Key_R, Qt::AltModifier); },
        [&](QWidget &w) {
            ASSERT_TRUE(waitActive(&w));
            throughWindow(
                "Nuova Scheda", [] { key(Qt::Key_N, Qt::AltModifier); },
                [](QWidget &w) {
                    ASSERT_TRUE(waitActive(&w));
                    key(Qt::Key_Down); // "Amici"
                    key(Qt::Key_Tab);
                    type(QStringLiteral("Rossi Mario"));
                    key(Qt::Key_F10);
                });
            ASSERT_TRUE(waitActive(&w)); // back from the editor
            key(Qt::Key_Escape);
        });

    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    const QVariantList entry = firstRow(archive(), "SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA");
    ASSERT_EQ(entry.size(), 2);
    EXPECT_EQ(entry[0].toString(), "Incasso del giorno");
    EXPECT_EQ(entry[1].toDouble(), 125.5);
    const QVariantList due =
        firstRow(archive(), "SELECT DESCRIZIONE, IMPORTO, DATA FROM TSCADENZE");
    ASSERT_EQ(due.size(), 3);
    EXPECT_EQ(due[0].toString(), "Affitto del negozio");
    EXPECT_EQ(due[1].toDouble(), 850.0);
    EXPECT_EQ(due[2].toDate(), today);
    const QVariantList contact = firstRow(archive(), "SELECT DENOMINAZIONE, TIPO FROM TRUBRICA");
    ASSERT_EQ(contact.size(), 2);
    EXPECT_EQ(contact[0].toString(), "Rossi Mario");
    EXPECT_EQ(contact[1].toString(), "Amici");

    // The program ends with its main window.
    QObject guard;
    QTimer::singleShot(0, &guard, [main] { main->close(); });
    QTimer::singleShot(kWindowTimeoutMs, &guard, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(session->exec(), 0);
}
