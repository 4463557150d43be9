/*
 * Walks through one whole first use of the program on a fresh archive: selection, password, a cash
 * entry, a look at the categories, a new bank, and the end of the main loop. Each window is
 * reached through throughWindow, which takes a title, the action that opens the window and a
 * handler that works in it, so the handlers nest as the windows do. The fixture's Session owns the
 * flow and the main window. Results are checked twice, first in the grids on screen and at the end
 * by reading the archive with firstRow, apart from the program's own table views. The
 * ScriptedDialogs lists must still be empty then.
 */
#include "app/session.h"
#include "app/tfmain.h"
#include "app/tfpassword.h"
#include "app/tfseldatabase.h"
#include "app/tfsplashscreen.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/vttotali.h"
#include "registries/tfelencobanche.h"
#include "registries/tfelencodescrizioni.h"
#include "registries/tfnuovabanca.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/windowdriver.h"
#include "widgets/picturebutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

// Readable failures: strings as text, not as arrays of characters.
namespace {

// The titles of the top-level windows on screen (a frameless one shows its class).
QStringList visibleWindows()
{
    QStringList out;
    // topLevelWidgets() returns hidden windows too, so without the visibility test a closed dialog
    // that still exists would count as being on screen.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << (w->windowTitle().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                               : w->windowTitle());
    return out;
}

} // namespace

// A first session on a fresh archive, from the selection of the archive to the end
// of the program, through the program's own windows.
class JourneyTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides the dm that the Session is built on.
        ArchiveFixture::SetUp();
        // As main() starts the program.
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
    }
    void TearDown() override
    {
        // The session works on *dm, so it must be gone before the base fixture takes its own
        // objects down.
        session.reset();
        ArchiveFixture::TearDown();
    }

    // Gives null while the session has no main window, or has one of another class. mainButton()
    // dereferences the result, so a test has to check it once before asking for buttons.
    TFMain *mainWindow() const { return qobject_cast<TFMain *>(session->mainWindow()); }

    std::unique_ptr<Session> session;

    // The button of the main window with that object name.
    PictureButton *mainButton(const char *name) const
    {
        // A missing button is reported with EXPECT because googletest's ASSERT macros return
        // without a value and so need a void function. The null pointer still reaches the caller,
        // which has to assert on it before clicking.
        auto *b = mainWindow()->findChild<PictureButton *>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    // "Seleziona Archivio Database": "Archivio 1" is offered; "&Apri" asks the password.
    static void openFirstArchive(QWidget &selection)
    {
        auto *picker = qobject_cast<TFSelDatabase *>(&selection);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->archives()->currentText(), "Archivio 1");
        // The password window opens while the selection is still up, so this call nests inside the
        // one that handles the selection.
        throughWindow(
            "Password", [&] { clickButton(selection, "&Apri"); }, &enterInitialPassword);
    }

    static void enterInitialPassword(QWidget &window)
    {
        auto *password = qobject_cast<TFPassword *>(&window);
        ASSERT_NE(password, nullptr);
        password->passwordBox()->setFocus();
        QTest::keyClicks(password->passwordBox(), "9172");
        clickButton(window, "&Entra");
    }

    // "Scrittura Contabile": an operation text and the cash received, then saved.
    static void writeCashEntry(QWidget &editor, const QString &operation, const char *amount)
    {
        ASSERT_NE(qobject_cast<TFPNota *>(&editor), nullptr);
        auto *text = child<QPlainTextEdit>(editor, "EOperazione");
        ASSERT_NE(text, nullptr);
        // QTest::keyClicks sends the keys to the widget it is given, focused or not. Only this
        // check shows that a user could start typing without clicking first.
        EXPECT_EQ(editor.focusWidget(), text) << "the operation has the focus";
        QTest::keyClicks(text, operation);
        auto *cashIn = child<QLineEdit>(editor, "EImporto"); // "Entrate Cassa :"
        ASSERT_NE(cashIn, nullptr);
        click(cashIn); // selects the 0 it holds, so typing replaces it
        QTest::keyClicks(cashIn, QLatin1String(amount));
        // Shows that the 0 was replaced: had the click not selected it, the box would hold the 0
        // together with the typed digits.
        EXPECT_EQ(cashIn->text(), QLatin1String(amount));
        clickButton(editor, "&Salva (F10)");
    }

    // "Nuova Banca": the name, then saved.
    static void writeBank(QWidget &editor, const QString &bank)
    {
        auto *window = qobject_cast<TFNuovaBanca *>(&editor);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(editor.focusWidget(), window->EBanca());
        QTest::keyClicks(window->EBanca(), bank);
        clickButton(editor, "&Salva (F10)");
    }
};

TEST_F(JourneyTest, FirstSessionWritesAnEntryAndABankAndEndsCleanly)
{
    const QString operation = QStringLiteral("Incasso del giorno");
    const QString bank = QStringLiteral("Banca del Borgo");
    // Built with the program's own formatter, so the grid and total checks compare the amount and
    // don't repeat the layout of a money text.
    const QString balance = Formats::money(125.5);

    // The program starts: archive, password, then the main window.
    bool started = false;
    // The result is caught in a variable outside the lambda because start() runs inside
    // throughWindow. It begins as false, so a start that never ran fails the assertion below.
    throughWindow(
        "Seleziona Archivio Database", [&] { started = session->start(); }, &openFirstArchive);
    ASSERT_TRUE(started) << user->notices.join('\n').toStdString();
    EXPECT_TRUE(session->sessionStarted());
    TFMain *main = mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), "Taccuro");
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(visibleWindows(), QStringList{"Taccuro"}) << "nothing left over the main window";

    // "&Prima Nota": the register of the current month, empty on a fresh archive; a
    // new entry becomes its last row.
    PictureButton *journal = mainButton("LbButton1");
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->text(), "&Prima Nota");
    // The handler works while the register is open and must close it, here with Escape. The new
    // entry is written from inside it, so the same grid object can be compared before and after.
    throughWindow(
        "Elenco Movimenti", [&] { click(journal); },
        [&](QWidget &w) {
            auto *reg = qobject_cast<TFElencoPNota *>(&w);
            ASSERT_NE(reg, nullptr);
            auto *count = child<QLabel>(w, "movementCount");
            auto *grid = child<QTableView>(w, "registerGrid");
            ASSERT_TRUE(count && grid);
            EXPECT_EQ(grid->model()->rowCount(), 0);
            EXPECT_EQ(count->text(), "NUMERO MOVIMENTI : 0");

            throughWindow(
                "Scrittura Contabile", [&] { clickButton(w, "&Nuovo Movimento"); },
                [&](QWidget &editor) { writeCashEntry(editor, operation, "125,50"); });

            // Must be an ASSERT: with no rows, last would be -1 and the lookups below would ask
            // for a row that doesn't exist.
            ASSERT_EQ(grid->model()->rowCount(), 1);
            const int last = grid->model()->rowCount() - 1;
            EXPECT_EQ(reg->currentRow(), last);
            const auto shown = [&](int column) {
                return grid->model()->index(last, column).data().toString();
            };
            EXPECT_EQ(shown(VTTotali::ColData), Formats::date(QDate::currentDate()));
            EXPECT_TRUE(shown(VTTotali::ColOperazioneControparte).startsWith(operation))
                << shown(VTTotali::ColOperazioneControparte).toStdString();
            EXPECT_EQ(shown(VTTotali::ColAvereC), balance);
            EXPECT_EQ(shown(VTTotali::ColSaldoCassa), balance) << "the running cash balance";
            // 125.5 has an exact binary form, so comparing doubles for equality is sound here. An
            // amount such as 0.1 would need a tolerance.
            EXPECT_EQ(reg->rowSet().row(last).SaldoCassa, 125.5);
            EXPECT_EQ(count->text(), "NUMERO MOVIMENTI : 1");
            EXPECT_EQ(reg->totalBalanceText(), balance);
            EXPECT_EQ(w.focusWidget(), grid);
            press(w, Qt::Key_Escape);
        });

    // "Gruppo": the categories of the template, "Varie" the predefined one.
    PictureButton *categories = mainButton("LbButton3");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->toolTip(), "Gruppo");
    throughWindow(
        "Elenco Categorie e Operazioni ", [&] { click(categories); },
        [](QWidget &w) {
            auto *list = qobject_cast<TFElencoDescrizioni *>(&w);
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->isPickMode());
            // The count comes from the template the archive is made of, so a category added to the
            // template changes it.
            EXPECT_EQ(list->categories()->grid()->rows(), 11);
            EXPECT_EQ(list->CBPredefinita()->currentText(), "Varie");
            press(w, Qt::Key_Escape);
        });

    // "Banche": an empty list, where "&Nuovo" adds a bank.
    PictureButton *banks = mainButton("LbButton4");
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(banks->toolTip(), "Banche");
    throughWindow(
        "Elenco Banche", [&] { click(banks); },
        [&](QWidget &w) {
            auto *list = qobject_cast<TFElencoBanche *>(&w);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->banks()->grid()->rows(), 0);
            throughWindow(
                "Nuova Banca", [&] { clickButton(w, "&Nuovo"); },
                [&](QWidget &editor) { writeBank(editor, bank); });
            EXPECT_EQ(list->banks()->grid()->rows(), 1);
            EXPECT_EQ(list->banks()->view().value("BANCA").toString(), bank);
            press(w, Qt::Key_Escape);
        });

    // Closing the main window ends the main loop with 0.
    EXPECT_EQ(visibleWindows(), QStringList{"Taccuro"});
    // Context object of both timers. When it goes out of scope at the end of the test the pending
    // timeout is dropped, so it can't stop the event loop of a later test.
    QObject guard;
    // A delay of 0 queues the close until exec() runs the loop, so the close meets a running main
    // loop as it would with a user.
    QTimer::singleShot(0, &guard, [main] { main->close(); });
    QTimer::singleShot(kWindowTimeoutMs, &guard, [] {
        ADD_FAILURE() << "the main loop did not end with the main window";
        QCoreApplication::exit(99);
    });
    // Tells the two ends apart: 0 comes from closing the window, 99 from the timeout above.
    EXPECT_EQ(session->exec(), 0);
    EXPECT_TRUE(session->ended());
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(", ").toStdString();

    // What another reader of the archive finds.
    const QVariantList entry =
        firstRow(archive(), "SELECT DESCRIZIONE, CASSAAVERE, CASSADARE, DATA, GRUPPO, "
                            "COUNT(*) OVER () FROM TPNOTA");
    // COUNT(*) OVER () puts the number of rows beside the first row, so one query proves both the
    // content and that nothing else was written. An empty table yields no row at all, hence the
    // size check before the indexing.
    ASSERT_EQ(entry.size(), 6) << "no entry in the archive";
    EXPECT_EQ(entry[0].toString(), operation);
    EXPECT_EQ(entry[1].toDouble(), 125.5);
    EXPECT_EQ(entry[2].toDouble(), 0.0);
    EXPECT_EQ(entry[3].toDate(), QDate::currentDate());
    EXPECT_EQ(entry[4].toString(), "Varie");
    EXPECT_EQ(entry[5].toInt(), 1);
    const QVariantList stored = firstRow(archive(), "SELECT BANCA, COUNT(*) OVER () FROM TBANCHE");
    ASSERT_EQ(stored.size(), 2) << "no bank in the archive";
    EXPECT_EQ(stored[0].toString(), bank);
    EXPECT_EQ(stored[1].toInt(), 1);

    // Nothing was asked or told along the way.
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    // ScriptedDialogs records what the program would have told the user, so a problem that was
    // reported and then passed over still fails the test here.
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_TRUE(user->closePrompts.isEmpty());
}
