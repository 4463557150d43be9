// Every window on the small screens of an office: 1024x768 and 1280x800 (the test
// runs once on each, see CMakeLists). A window, its buttons and its columns stay on
// the screen. With TACCURO_SHOTS set to a folder each window is also saved there as
// a picture to look at.

#include "../statements/statementsamples.h"
#include "app/qtdialogs.h"
#include "app/qttranslation.h"
#include "app/tfmain.h"
#include "contacts/tfelencoanagrafiche.h"
#include "duedates/tfelencoscadenze.h"
#include "journal/deletedentriesdialog.h"
#include "journal/entryhistorydialog.h"
#include "journal/tfelencopnota.h"
#include "journal/tfimportaestratto.h"
#include "journal/tfpnota.h"
#include "registries/tfelencobanche.h"
#include "registries/tfelencodescrizioni.h"
#include "reports/reportpreview.h"
#include "stats/tfstatistiche.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"
#include "widgets/picturebutton.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

// The window as the user sees it: every button and grid column inside the screen.
void expectOnScreen(QWidget &window)
{
    SCOPED_TRACE(window.windowTitle().toStdString());
    // The available area leaves out panels and docks, and the frame geometry below includes the
    // title bar and borders, so the comparison is with the space a user really has.
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
        << " on a screen of " << screen.width() << "x" << screen.height();
    // Hidden buttons and those without text are passed over, so a page that is not showing has to
    // be brought up before this is called.
    for (const QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        // A button's own position is relative to its parent; mapping its corner to global
        // coordinates makes it comparable with the screen.
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(screen.contains(r)) << b->text().toStdString();
    }
    // No tool of a tool bar drops into its overflow menu.
    for (const QToolBar *bar : window.findChildren<QToolBar *>()) {
        // A tool bar that is too narrow hides the tools that do not fit, so an invisible tool
        // means it went into the overflow menu. Separators and actions without a widget have
        // nothing to check.
        for (QAction *a : bar->actions()) {
            const QWidget *tool = bar->widgetForAction(a);
            if (a->isSeparator() || !tool)
                continue;
            EXPECT_TRUE(tool->isVisible()) << a->text().toStdString() << " in the overflow";
        }
    }
    for (const QTableView *grid : window.findChildren<QTableView *>()) {
        if (!grid->isVisible() || grid->model()->columnCount() == 0)
            continue;
        const int last = grid->model()->columnCount() - 1;
        // The right edge of the last column, in viewport coordinates. With a viewport 980 wide
        // starting at x 20 and columns ending at 700, the strip tested runs from 20 to 719.
        // Columns ending at 1200 would be cut to the viewport's 980, since nothing is painted
        // beyond it.
        const int right =
            grid->horizontalHeader()->sectionViewportPosition(last) + grid->columnWidth(last);
        const QRect edge(grid->viewport()->mapToGlobal(QPoint(0, 0)),
                         QSize(qMin(right, grid->viewport()->width()), 1));
        EXPECT_TRUE(screen.contains(edge)) << grid->objectName().toStdString();
    }
}

// Saves a picture of the window, or does nothing when TACCURO_SHOTS is unset or empty. The screen
// size is part of the name, as in banks-1024x768.png, so the runs on different screens do not
// overwrite each other.
void shoot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TACCURO_SHOTS");
    if (folder.isEmpty())
        return;
    const QSize s = QGuiApplication::primaryScreen()->size();
    QDir().mkpath(folder);
    QTest::qWait(100); // the last paint
    window.grab().save(
        QStringLiteral("%1/%2-%3x%4.png").arg(folder, name).arg(s.width()).arg(s.height()));
}

} // namespace

// Opens the windows on an archive holding one journal entry and one due date, both dated today, so
// the lists have a row to lay out.
class SmallScreenTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE, BANCADARE) "
                        "VALUES (1, CURRENT_DATE, 'Incasso del giorno', 'Varie', 125.5, 40)");
        exec(archive(), "INSERT INTO TSCADENZE (ID, DATA, DESCRIZIONE, IMPORTO, COMPLETATO) "
                        "VALUES (1, CURRENT_DATE, 'Affitto del negozio', 850, 0)");
        // The rows were written over another connection. Ending the transactions opened with the
        // session lets the next reads start afresh and see them.
        dm->TSTPNota->commit();
        dm->TSTScadenze->commit();
        dm->TSTScadenze->start(); // the reminders read in it
    }

    // Shows the window as its opener does, checks it and takes its picture.
    void look(QWidget &window, const QString &name, bool maximized = false)
    {
        // The flag is added to the state the window already has, so its other state bits are kept.
        if (maximized)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        ASSERT_TRUE(showExposed(&window));
        // Lets pending layout and paint events run, so the geometry measured next is the final
        // one.
        QCoreApplication::processEvents();
        expectOnScreen(window);
        shoot(window, name);
        window.hide();
    }
};

// Each window lives in a block of its own and is destroyed before the next one opens, so neither
// its buttons nor its hold on the shared data carries over.
TEST_F(SmallScreenTest, EveryWindowFitsTheScreen)
{
    {
        // The focus shows wherever it is: on an icon button, on the reminders.
        TFMain main;
        // Active and not merely exposed, because the focus mark the two pictures are meant to show
        // depends on the window being active.
        ASSERT_TRUE(showActive(&main));
        main.applyReminderFilter();
        main.button(Screen::Banks)->setFocus();
        expectOnScreen(main);
        shoot(main, QStringLiteral("main-button"));
        main.reminderGrid()->setFocus();
        shoot(main, QStringLiteral("main-grid"));
    }
    {
        TFElencoPNota journal;
        look(journal, QStringLiteral("register"));
        // The preview is built from the report of the journal window, so that window stays alive,
        // though hidden, in the same block.
        ReportPreview preview(journal.report().journal(), dm->dialogs());
        look(preview, QStringLiteral("preview"));
    }
    {
        TFPNota editor(JournalEntry{});
        look(editor, QStringLiteral("entry"));
    }
    {
        // A statement read twice: every row's state says it is there already.
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Popolare di Sondrio')");
        // A credit of 250.00 and a debit of 40.00, each with a reference of its own and a
        // description long enough to put the grid's columns to the test.
        const QString file = StatementSamples::write(
            folder(), QStringLiteral("estratto.xml"),
            StatementSamples::camtDocument(StatementSamples::camtStatement(
                "S", StatementSamples::camtEntry("250.00", "CRDT", "2027-01-02",
                                                 "Incasso fattura 12 del cliente Rossi", "R1") +
                         StatementSamples::camtEntry("40.00", "DBIT", "2027-01-03",
                                                     "Bolletta gas dicembre", "R2"))));
        TFImportaEstratto import;
        ASSERT_TRUE(showExposed(&import));
        import.openFile(file);
        QCoreApplication::processEvents();
        look(import, QStringLiteral("import"));
    }
    {
        TFElencoScadenze schedule;
        look(schedule, QStringLiteral("schedule"));
    }
    {
        TFElencoAnagrafiche contacts;
        look(contacts, QStringLiteral("contacts"));
    }
    {
        TFStatistiche statistics;
        // Not passed to look(), which would see just one page: the widgets of the other tabs are
        // invisible and the checks skip them. Each tab is made current, laid out, checked and
        // photographed in turn, as statistics-0, statistics-1 and so on.
        statistics.setWindowState(statistics.windowState() | Qt::WindowMaximized);
        ASSERT_TRUE(showExposed(&statistics));
        auto *tabs = statistics.findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            expectOnScreen(statistics);
            shoot(statistics, QStringLiteral("statistics-%1").arg(i));
        }
    }
    {
        TFElencoDescrizioni categories;
        look(categories, QStringLiteral("categories"));
    }
    {
        TFElencoBanche banks;
        look(banks, QStringLiteral("banks"));
    }
    {
        // Entry 1 is the journal row inserted in SetUp.
        EntryHistoryDialog history(1);
        look(history, QStringLiteral("history"));
    }
    {
        // A range wide enough to take in today. Nothing has been deleted in this archive, so the
        // window is measured without deleted entries to list.
        DeletedEntriesDialog deleted(QDate(2000, 1, 1), QDate::currentDate());
        look(deleted, QStringLiteral("deleted"));
    }
}

// Only with TACCURO_SHOTS: the boxes the exports and the printout show, to look at.
TEST_F(SmallScreenTest, DialogShotsToLookAt)
{
    // Without the folder shoot() would save nothing, so there is no point in opening the boxes.
    if (qEnvironmentVariable("TACCURO_SHOTS").isEmpty())
        GTEST_SKIP() << "TACCURO_SHOTS not set";
    // Installed before any box is made: the print dialog's button is looked up further down by its
    // Italian text.
    installQtTranslation(*qApp);
    QtDialogs dialogs;
    // The box blocks the call that shows it, so the picture and the click on Ok are handed over as
    // a second function that receives the box while it is up.
    throughWindow(
        "Esporta in XLS",
        [&] { dialogs.tellFileSaved("Esporta in XLS", folder() + "/Prima Nota 2027 GENNAIO.xls"); },
        [](QWidget &box) {
            shoot(box, QStringLiteral("saved"));
            clickButton(box, QStringLiteral("Ok"));
        });
    QPrinter printer;
    QPrintDialog print(&printer);
    // Shown rather than executed, so control comes straight back and the dialog can be worked from
    // here.
    ASSERT_TRUE(showExposed(&print));
    // Opens the options part of the dialog so that it is in the picture too. If no button carries
    // that text, the dialog is photographed as it is.
    for (QPushButton *b : print.findChildren<QPushButton *>())
        if (b->text().contains(QLatin1String("Opzioni")))
            b->click();
    QCoreApplication::processEvents();
    shoot(print, QStringLiteral("print"));
}
