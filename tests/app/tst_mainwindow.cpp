/*
 * Checks the main window on a real archive: its reminder list of due dates, the buttons that open
 * the other windows, the sponsor banner, and the about and splash windows. A test first writes
 * rows with addDueDate or addClient, then calls shownWindow, which opens the session and hands the
 * window a clock that reads m_today. Moving m_today therefore moves the window's date, but the
 * list changes only when it is read again. Where the real windows aren't wanted a
 * RecordingNavigator takes the place of the navigator, while tests that need them create a
 * Session. Stored values are read back with firstRow, so an uncommitted change would not pass.
 */
#include "app/session.h"
#include "app/tfabout.h"
#include "app/tfmain.h"
#include "app/tfsplashscreen.h"
#include "duedates/tfscadenze.h"
#include "formats/formats.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/recordingnavigator.h"
#include "support/windowdriver.h"
#include "widgets/clickablearea.h"
#include "widgets/columnstrip.h"
#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"
#include "widgets/picturebutton.h"

#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <ostream>

// Readable failures: strings as text, not as arrays of characters.
namespace {

// Compared with the whole recorded question, so a change of wording in the window has to be made
// here too.
const QString kTickQuestion = QStringLiteral("Segnare come completata la scadenza ?");

// A Tuesday in March: with day and month swapped, tomorrow would fall in June.
const QDate kToday(2024, 3, 5);

// Reads the picture from the program's resources, which gives the banner tests an image known to
// decode. If the resource can't be opened the result is empty, and the cases that expect a good
// picture fail.
QByteArray placeholderPng()
{
    QFile f(QStringLiteral(":/pictures/sponsor_placeholder.png"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a user clicks to tick the box of a row.
QPoint checkBoxOf(DataGrid *grid, int row)
{
    // Asks the style where it puts the check indicator, since its size and place differ between
    // styles. The option has to describe the cell as the grid draws it: with the box centred in
    // column 0. If that alignment changed in the grid, the clicks would miss the box.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(grid->model()->index(row, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.displayAlignment = Qt::AlignCenter;
    return grid->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid->viewport())
        .center();
}

} // namespace

// The main window on a real archive, driven by clicks and keys.
class MainWindowTest : public ArchiveFixture
{
protected:
    // IDs run from 1 in the order of the calls, within one test. The defaults give an open due
    // date with no amount.
    void addDueDate(const QString &text, const QDate &date, int completed = 0, double amount = 0)
    {
        exec(archive(),
             "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
             "VALUES (?, ?, ?, ?, ?)",
             {++m_lastId, text, date, completed, amount});
    }
    // Empty addresses are stored as NULL, not as empty text. The ID is fixed at 1, so a test can
    // add one client row only.
    void addClient(const QVariant &img, const QString &web, const QString &email)
    {
        const char *sql =
            "INSERT INTO TCLIENTE (ID, CODICE, IMG, EMAIL, WEB) VALUES (1, 7, ?, ?, ?)";
        exec(archive(), sql,
             {img, email.isEmpty() ? QVariant() : email, web.isEmpty() ? QVariant() : web});
    }
    // Opens the session and shows the main window on the test's clock.
    std::unique_ptr<TFMain> shownWindow()
    {
        // The order matters: the window shows archive data, so the session must be open first, and
        // the clock must be set before the first showing, or the list would be read with the real
        // date.
        openSession();
        auto window = std::make_unique<TFMain>();
        window->setToday([this] { return m_today; });
        EXPECT_TRUE(showExposed(window.get()));
        QCoreApplication::processEvents();
        return window;
    }
    // Waits until the window system confirms the activation, because the list is read again on
    // that event and not on the call itself.
    static void activate(QWidget *window)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Reads the descriptions from the table view under the grid, in row order, so comparisons
    // check the order as well as the content.
    static QStringList listed(const TFMain &window)
    {
        QStringList out;
        const TableView &view = window.reminderGrid()->tableView();
        for (int row = 0; row < window.reminderGrid()->rows(); ++row)
            out << view.value(row, "DESCRIZIONE").toString();
        return out;
    }
    static bool isRed(const TFMain &window, int row, int column = 2)
    {
        // A row without a colour of its own returns an invalid QVariant for the foreground role,
        // which counts as not red. Column 2 holds the description.
        const QVariant fg =
            window.reminderGrid()->model()->index(row, column).data(Qt::ForegroundRole);
        return fg.isValid() && fg.value<QBrush>().color() == QColor(Qt::red);
    }
    QVariant storedCompletato(const QString &text) const
    {
        // Reads through firstRow and not through dm, so the value is what another reader of the
        // archive sees. With no matching row value(0) gives an invalid QVariant, whose toInt() is
        // also 0.
        const char *sql = "SELECT COMPLETATO FROM TSCADENZE WHERE DESCRIZIONE = ?";
        return firstRow(archive(), sql, {text}).value(0);
    }

    // The window's clock reads this member on each call, so assigning to it changes the date of a
    // window already on screen.
    QDate m_today = kToday;
    int m_lastId = 0;
};

TEST_F(MainWindowTest, ListsTheOpenDueDatesUpToTomorrowAndRedsThoseAlreadyDue)
{
    struct Case
    {
        const char *text;
        QDate date;
        int completed;
        bool listed;
        bool red;
    };
    // The limit is tomorrow, 6 March. The rows around it are 5 and 6 March, listed, and 7 March,
    // left out. Were 06/03 read as 3 June, both "Tra un mese" (5 April) and "Fra tre mesi" (3
    // June) would slip in. "Saldata" is due today but completed, so only its flag keeps it out.
    const Case cases[] = {
        {"Affitto", kToday, 0, true, true},
        {"Bolletta", kToday.addDays(1), 0, true, false},
        {"Assicurazione", kToday.addDays(2), 0, false, false},
        {"Fornitore", kToday.addMonths(-1), 0, true, true},
        {"Saldata", kToday, 1, false, false},
        {"Tra un mese", kToday.addMonths(1), 0, false, false},
        {"Fra tre mesi", QDate(2024, 6, 3), 0, false, false},
    };
    for (const Case &c : cases)
        addDueDate(c.text, c.date, c.completed, 10.5);
    auto window = shownWindow();

    QStringList expected;
    // Builds the expected order by date: 5 February, 5 March, 6 March, which gives Fornitore,
    // Affitto, Bolletta. This differs from the order of insertion, so a list left unsorted fails.
    for (const QDate &day : {kToday.addMonths(-1), kToday, kToday.addDays(1)})
        for (const Case &c : cases)
            if (c.listed && c.date == day)
                expected << c.text;
    ASSERT_EQ(listed(*window), expected);
    for (int row = 0; row < expected.size(); ++row) {
        // The search can't come back empty, since each expected text was taken from the same
        // table, and so the iterator can be dereferenced at once.
        const Case &c = *std::find_if(std::begin(cases), std::end(cases),
                                      [&](const Case &k) { return expected[row] == k.text; });
        EXPECT_EQ(isRed(*window, row), c.red) << c.text;
        EXPECT_EQ(window->reminderGrid()->model()->index(row, 1).data().toString(),
                  c.date.toString("dd/MM"));
    }
    EXPECT_EQ(window->reminderGrid()->model()->index(0, 3).data().toString(), "€ 10,50");
    EXPECT_EQ(window->reminderFooter()->text(2), "Numero di scadenze: 3");
    // Three listed rows of 10,50 make 31,50. All seven rows carry that amount, so one wrongly
    // included would show as at least 42,00.
    EXPECT_EQ(window->reminderFooter()->text(3), "€ 31,50");
}

// The current row is drawn in the row's own colour: with one reminder the user would
// otherwise never see its red.
TEST_F(MainWindowTest, TheCurrentRowKeepsTheRedOfADueDateAlreadyDue)
{
    addDueDate("Affitto scaduto da pagare", kToday, 0, 10.5);
    addDueDate("Bolletta di domani da pagare", kToday.addDays(1), 0, 7);
    auto window = shownWindow();
    activate(window.get());
    DataGrid *grid = window->reminderGrid();
    ASSERT_EQ(grid->rows(), 2);
    grid->setFocus();
    // Counts the clearly red pixels of the description cell in a picture of the grid. The
    // thresholds leave room for the blended edges of smoothed letters, and a light or grey pixel
    // fails the green and blue limits.
    const auto redPixels = [&](int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        int red = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 170 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    // Samples one pixel near the right edge at mid height, away from where the text starts. A
    // colour other than the palette's base means the cell has a selection background.
    const auto drawnSelected = [&](int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        return image.pixelColor(cell.right() - 2, cell.center().y()) !=
               grid->palette().color(QPalette::Base);
    };
    // Makes each row current in turn. This covers both ways to go wrong: an overdue row losing its
    // red when selected, and a normal row turning red.
    for (const int current : {0, 1}) {
        SCOPED_TRACE(current);
        grid->setCurrentIndex(grid->model()->index(current, 2));
        QCoreApplication::processEvents();
        EXPECT_TRUE(drawnSelected(current));
        EXPECT_FALSE(drawnSelected(1 - current));
        // Asks for more than a few pixels, so a stray one doesn't pass for red text.
        EXPECT_GT(redPixels(0), 10) << "the overdue row is red, current or not";
        EXPECT_EQ(redPixels(1), 0);
    }
}

TEST_F(MainWindowTest, TheListFollowsTheClockWhenTheWindowBecomesActiveAgain)
{
    addDueDate("Dopodomani", kToday.addDays(2));
    auto window = shownWindow();
    activate(window.get());
    EXPECT_TRUE(listed(*window).isEmpty());

    // A second window takes the activation away, so that activating the main window again is a
    // real change and sends the event.
    QWidget other;
    other.show();
    activate(&other);
    m_today = kToday.addDays(1); // past midnight
    EXPECT_TRUE(listed(*window).isEmpty()) << "read again only on activation";
    activate(window.get());
    EXPECT_EQ(listed(*window), QStringList{"Dopodomani"});
    // The clock now says 6 March and the row is due on the 7th, so it is listed as tomorrow's and
    // isn't due yet.
    EXPECT_FALSE(isRed(*window, 0));
}

TEST_F(MainWindowTest, TickingAsksAndOnlySiStoresTheDueDateAsCompleted)
{
    addDueDate("Affitto", kToday);
    addDueDate("Bolletta", kToday.addDays(1));
    auto window = shownWindow();
    DataGrid *grid = window->reminderGrid();

    // Row 0 must be current at the start, or the later check that row 1 is current would prove
    // nothing about the tick.
    ASSERT_EQ(grid->currentIndex().row(), 0);
    // The answer is queued before the click because the question is asked, and answered, while the
    // click is being handled.
    user->confirmAnswers.enqueue(false);
    click(grid->viewport(), checkBoxOf(grid, 1));
    EXPECT_EQ(user->confirmations, QStringList{kTickQuestion});
    EXPECT_EQ(listed(*window), (QStringList{"Affitto", "Bolletta"}));
    // After a no the box has to show unticked again, in step with the 0 still stored.
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(storedCompletato("Bolletta").toInt(), 0);
    // The question was about the ticked row, so that row is the highlighted one.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // The table's cursor must follow the highlight, since the editor opened from the list works on
    // the table's current record.
    EXPECT_EQ(dm->TScadenze->value("DESCRIZIONE").toString(), "Bolletta");

    user->confirmAnswers.enqueue(true);
    // The position is computed again at each click, because reading the list again may have moved
    // or resized the rows.
    click(grid->viewport(), checkBoxOf(grid, 1));
    EXPECT_EQ(user->confirmations.size(), 2);
    EXPECT_EQ(storedCompletato("Bolletta").toInt(), 1) << "committed, seen by another reader";
    EXPECT_EQ(listed(*window), QStringList{"Affitto"});
    EXPECT_EQ(window->reminderFooter()->text(2), "Numero di scadenze: 1");
}

// A sum in the millions widens the amount column; the count beside it stays whole.
TEST_F(MainWindowTest, ALargeSumLeavesTheFooterTextsWhole)
{
    addDueDate("Rata mutuo capannone", kToday, 0, 1234567.5);
    addDueDate("Saldo fornitore", kToday.addDays(1), 0, 987654.25);
    addDueDate("F24", kToday.addDays(-3), 0, 5000);
    auto window = shownWindow();
    GridFooter *footer = window->reminderFooter();
    EXPECT_EQ(footer->text(2), "Numero di scadenze: 3");
    // 1234567.5 + 987654.25 + 5000 = 2227221.75. The halves and quarters fit a single-precision
    // column exactly, so rounding plays no part in this test.
    EXPECT_EQ(footer->text(3), Formats::money(2227221.75));
    for (int column : {2, 3}) {
        // The strip cell keeps the full text apart from the one it draws. Equal texts mean nothing
        // was cut, and the width check confirms that the full text has room in the cell.
        const StripCell *cell = footer->cells()[column].label;
        EXPECT_EQ(cell->text(), cell->fullText()) << "elided: " << cell->text().toStdString();
        EXPECT_LE(cell->fontMetrics().horizontalAdvance(cell->fullText()),
                  cell->contentsRect().width());
    }
}

TEST_F(MainWindowTest, AnEmptyListCountsZeroAndOpensNothing)
{
    addDueDate("Lontana", kToday.addDays(30));
    auto window = shownWindow();
    int opened = 0;
    // The comparison adds 1 for the due-date editor and 0 for another screen.
    RecordingNavigator navigator(
        [&](Screen s, QWidget *, const QVariant &) { opened += s == Screen::DueDate; });

    EXPECT_EQ(window->reminderFooter()->text(2), "Numero di scadenze: 0");
    EXPECT_EQ(window->reminderFooter()->text(3), Formats::money(0));
    DataGrid *grid = window->reminderGrid();
    // A fixed point near the top is used, since with no rows there is no cell whose rectangle
    // could be asked for.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(opened, 0);
}

TEST_F(MainWindowTest, ActivatingARowOpensItsDueDateAndReadsTheListAgain)
{
    addDueDate("Affitto", kToday);
    addDueDate("Bolletta", kToday.addDays(1));
    auto window = shownWindow();
    QStringList openedOn;
    // Stands in for the due-date editor: it completes the row it was opened on.
    RecordingNavigator navigator([&](Screen s, QWidget *parent, const QVariant &) {
        ASSERT_EQ(s, Screen::DueDate);
        EXPECT_EQ(parent, window.get());
        TableView &view = *dm->TScadenze;
        openedOn << view.value("DESCRIZIONE").toString();
        view.setValue("COMPLETATO", 1);
        view.post();
    });
    DataGrid *grid = window->reminderGrid();
    // Must be taken now, while two rows exist; after the first activation only one is left.
    const QRect second = grid->visualRect(grid->model()->index(1, 2));

    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(openedOn, QStringList{"Bolletta"});
    EXPECT_EQ(listed(*window), QStringList{"Affitto"});

    grid->setFocus();
    // The second opening goes through the keyboard and acts on the current row, which is now the
    // only one left, "Affitto".
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(openedOn, (QStringList{"Bolletta", "Affitto"}));
    EXPECT_TRUE(listed(*window).isEmpty());
}

TEST_F(MainWindowTest, EachButtonOpensItsWindowAndTheScheduleRestoresTheReminderFilter)
{
    addDueDate("Affitto", kToday);
    addDueDate("Lontana", kToday.addDays(40));
    auto window = shownWindow();
    activate(window.get());
    QList<Screen> opened;
    // Stands in for the windows and disturbs the shared table as they may. Clearing the selection
    // for the schedule makes "Lontana", 40 days ahead, visible in TScadenze, so the list is right
    // afterwards only if the main window puts its own filter back.
    RecordingNavigator navigator([&opened](Screen t, QWidget *, const QVariant &) {
        opened << t;
        if (t == Screen::Schedule) // the schedule lists a period of its own
            DM->TScadenze->setSelection({});
        DM->TScadenze->reopen();
    });

    struct Case
    {
        const char *button;
        Screen target;
        const char *toolTip;
        Qt::Key mnemonic;
    };
    // The large buttons have a mnemonic and no tooltip, the small ones the reverse.
    // Qt::Key_unknown marks a button without a shortcut and skips that step below.
    const Case cases[] = {
        {"LbButton1", Screen::Register, "", Qt::Key_P},
        {"LbButton2", Screen::Contacts, "", Qt::Key_R},
        {"LbButton6", Screen::Schedule, "", Qt::Key_S},
        {"LbButton3", Screen::Categories, "Gruppo", Qt::Key_unknown},
        {"LbButton4", Screen::Banks, "Banche", Qt::Key_unknown},
        {"LbButton5", Screen::About, "Informazioni", Qt::Key_unknown},
    };
    for (const Case &c : cases) {
        auto *b = window->findChild<PictureButton *>(c.button);
        ASSERT_NE(b, nullptr) << c.button;
        EXPECT_EQ(b, window->button(c.target));
        EXPECT_EQ(b->toolTip(), c.toolTip);
        opened.clear();
        click(b);
        EXPECT_EQ(opened, QList<Screen>{c.target}) << c.button;
        if (c.mnemonic != Qt::Key_unknown) {
            QTest::keyClick(window.get(), c.mnemonic, Qt::AltModifier);
            // A shortcut presses the button for a moment, then clicks it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 1000)) << c.button;
            EXPECT_EQ(opened, (QList<Screen>{c.target, c.target})) << c.button;
        }
        // "Lontana" would show up here if a button had left the filter cleared.
        EXPECT_EQ(listed(*window), QStringList{"Affitto"}) << c.button;
    }
    EXPECT_EQ(window->button(Screen::Register)->text(), "&Prima Nota");
    EXPECT_EQ(window->button(Screen::Contacts)->text(), "&Rubrica");
    EXPECT_EQ(window->button(Screen::Schedule)->text(), "&Scadenzario");

    // The tab order: the three large buttons, the three small ones, then the list.
    window->button(Screen::Register)->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Six Tab presses from the first button give seven names with the starting one, ending on the
    // list itself.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"LbButton1", "LbButton2", "LbButton6", "LbButton3", "LbButton4",
                                  "LbButton5", "DBGScadenze"}));
}

TEST_F(MainWindowTest, EveryWindowOpenedFromItLeavesTheListReadAgainWhenItCloses)
{
    // One due date per window, each two days after the clock of its turn.
    const Screen targets[] = {Screen::Register,   Screen::Contacts, Screen::Schedule,
                              Screen::Categories, Screen::Banks,    Screen::About,
                              Screen::DueDate};
    // The number of rows follows the number of screens, so a screen added to the array gets its
    // own due date.
    const int n = int(std::size(targets));
    for (int i = 0; i < n; ++i)
        addDueDate(QString("Giorno %1").arg(i), kToday.addDays(2 + i));
    auto window = shownWindow();
    // The navigator calls whatever this holds at that moment, and each turn of the loop assigns a
    // new action before opening a window.
    std::function<void()> onOpen;
    RecordingNavigator navigator([&](Screen, QWidget *, const QVariant &) { onOpen(); });
    for (int i = 0; i < n; ++i) {
        const Screen t = targets[i];
        const QString due = QString("Giorno %1").arg(i);
        SCOPED_TRACE(due.toStdString());
        // For i = 0 the clock says 5 March, so the list reaches the 6th and leaves out "Giorno 0",
        // due on the 7th. Opening the window moves the clock to the 6th, the list then reaches the
        // 7th, and the row appears only if it was read again.
        m_today = kToday.addDays(i);
        window->applyReminderFilter();
        ASSERT_FALSE(listed(*window).contains(due));
        // Midnight passes while the window is up; nothing activates the main window.
        onOpen = [&, i] { m_today = kToday.addDays(i + 1); };
        // The due-date editor has no button and opens from a row of the list. It comes last in the
        // array, when the earlier due dates are already listed and give Enter a row to act on.
        if (t == Screen::DueDate) {
            window->reminderGrid()->setFocus();
            QTest::keyClick(window->reminderGrid(), Qt::Key_Return);
        } else {
            click(window->button(t));
        }
        // Only onOpen moves the clock to this day, so the date shows that the navigator was
        // called.
        EXPECT_EQ(m_today, kToday.addDays(i + 1)) << "the window was opened";
        EXPECT_TRUE(listed(*window).contains(due));
    }
}

TEST_F(MainWindowTest, TheButtonsOpenTheirWindowsModallyOverTheMainWindow)
{
    auto window = shownWindow();
    struct Case
    {
        Screen target;
        const char *window;
    };
    Session session(*dm); // whose navigator builds the real windows
    const Case cases[] = {
        {Screen::Register, "TFElencoPNota"},    {Screen::Categories, "TFElencoDescrizioni"},
        {Screen::Banks, "TFElencoBanche"},      {Screen::About, "TFAbout Informazioni"},
        {Screen::Schedule, "TFElencoScadenze"}, {Screen::Contacts, "TFElencoAnagrafiche"},
    };
    for (const Case &c : cases) {
        QString seen;
        // Has to be queued before the click, which doesn't return while the modal window is up;
        // the timer then fires inside that window's own loop. An ASSERT here leaves only the
        // lambda, and the test still fails below because seen stays empty.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen = QString::fromLatin1(modal->metaObject()->className());
            if (c.target == Screen::About)
                seen += " " + modal->windowTitle();
            // A parent other than the main window could let the dialog fall behind it or be
            // centred elsewhere.
            EXPECT_EQ(modal->parentWidget(), window.get());
            modal->close();
        });
        click(window->button(c.target));
        EXPECT_EQ(seen, c.window);
    }
}

// Enter on a reminder opens the due-date editor of the program on that due date.
TEST_F(MainWindowTest, AReminderOpensItsDueDateInTheEditor)
{
    addDueDate("Affitto", kToday, 0, 450);
    addDueDate("Bolletta", kToday.addDays(1));
    auto window = shownWindow();
    Session session(*dm); // whose navigator builds the real windows
    QString shown;
    // Runs in the editor's modal loop, after the key press below has opened it. Closing the editor
    // lets that key press return.
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TFScadenze *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Scadenze");
        shown = editor->descriptionBox()->toPlainText();
        editor->close();
    });
    DataGrid *grid = window->reminderGrid();
    grid->setFocus();
    // Picks the second row, not the one that is current by default, so an editor that opened on
    // the first due date would be noticed.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shown, "Bolletta");
    EXPECT_EQ(listed(*window), (QStringList{"Affitto", "Bolletta"})) << "read again";
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram)
{
    auto window = shownWindow();
    // Drops the pending timers with the test, so that the five-second exit can't reach the event
    // loop of a later one.
    QObject guard;
    Session session(*dm);
    QTimer::singleShot(0, &guard, [&] { window->close(); });
    QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(session.exec(), 0) << "the main loop returned";
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exitCode(), 0);
}

// One row of the banner table. With hasRow false there is no client record and the picture and
// addresses are unused. With it true, None means a record whose IMG is NULL, which is an error,
// while a missing record simply shows the placeholder.
struct BannerCase
{
    const char *name;
    bool hasRow;
    enum Picture { None, Png, Garbage } picture;
    const char *web;
    const char *email;
    bool hand;
    const char *opens; // empty: the click does nothing
    bool error;
};

// googletest finds this operator through the type's namespace and prints the case name when a test
// fails; without it the struct would appear as raw bytes.
std::ostream &operator<<(std::ostream &out, const BannerCase &c)
{
    return out << c.name;
}

// MainWindowTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BannerTest : public MainWindowTest, public ::testing::WithParamInterface<BannerCase>
{
};

TEST_P(BannerTest, ShowsThePictureAndOpensTheSponsorAddress)
{
    const BannerCase &c = GetParam();
    if (c.hasRow) {
        const QVariant img = c.picture == BannerCase::Png       ? QVariant(placeholderPng())
                             : c.picture == BannerCase::Garbage ? QVariant(QByteArray("GIF? no"))
                                                                : QVariant();
        addClient(img, c.web, c.email);
    }
    addDueDate("Affitto", kToday);
    auto window = shownWindow();
    ClickableArea *banner = window->findChild<ClickableArea *>("ImgSponsor");
    ASSERT_EQ(banner, window->sponsorBanner());
    EXPECT_EQ(banner->size(), QSize(440, 125));

    // Checked before any click: a bad picture is reported by the showing itself, once.
    EXPECT_EQ(user->errors.size(), c.error ? 1 : 0) << user->errors.join('\n').toStdString();
    if (c.error) {
        EXPECT_TRUE(
            user->errors.value(0).startsWith("Impossibile mostrare il banner dello sponsor"));
    }
    // Without an error some picture must be there, which for the case without a record is the
    // placeholder.
    EXPECT_EQ(banner->picture().isNull(), c.error);
    EXPECT_EQ(banner->cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    click(banner);
    // The click is made even when no hand cursor is shown, to prove that an area without a usable
    // address opens nothing at all.
    EXPECT_EQ(user->urls, QString(c.opens).isEmpty() ? QStringList() : QStringList{c.opens});

    // The rest of the window works all the same.
    EXPECT_EQ(listed(*window), QStringList{"Affitto"});
    int opened = 0;
    RecordingNavigator navigator(
        [&](Screen s, QWidget *, const QVariant &) { opened += s == Screen::Banks; });
    // A banner that failed must not stop the buttons from working.
    click(window->button(Screen::Banks));
    EXPECT_EQ(opened, 1);

    // Each showing reads the banner again, and reports a bad one again.
    window->hide();
    // The second showing takes the count from 1 to 2 for a bad picture, so the error is neither
    // remembered nor reported only once.
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(user->errors.size(), c.error ? 2 : 0);
}

const BannerCase kBannerCases[] = {
    // name, row, IMG, WEB, EMAIL, hand cursor, click opens, error shown
    {"NoRowShowsThePlaceholder", false, BannerCase::None, "", "", false, "", false},
    {"MailWhenNoWeb", true, BannerCase::Png, "", "sponsor@esempio.it", true,
     "mailto:sponsor@esempio.it", false},
    {"WebFirst", true, BannerCase::Png, "www.sponsor.it", "sponsor@esempio.it", true,
     "http://www.sponsor.it", false},
    {"NeitherAddress", true, BannerCase::Png, "", "", false, "", false},
    {"EmptyPicture", true, BannerCase::None, "", "sponsor@esempio.it", true,
     "mailto:sponsor@esempio.it", true},
    {"UndecodablePicture", true, BannerCase::Garbage, "https://sponsor.it/", "", true,
     "https://sponsor.it/", true},
    // Both addresses come from the sponsor server: only a web address with a host, or
    // one plain mail address, reaches the desktop; a refused web falls back to the mail.
    {"LocalFileRefused", true, BannerCase::Png, "file:///etc/passwd", "", false, "", false},
    {"ScriptRefused", true, BannerCase::Png, "javascript:alert(1)", "", false, "", false},
    {"ShareRefusedMailOpened", true, BannerCase::Png, "smb://evil.example/share",
     "sponsor@esempio.it", true, "mailto:sponsor@esempio.it", false},
    {"NoHostRefused", true, BannerCase::Png, "http://", "", false, "", false},
    {"MailWithAttachmentRefused", true, BannerCase::Png, "",
     "x@evil.example?attach=/root/.ssh/id_rsa", false, "", false},
    {"SecondRecipientRefused", true, BannerCase::Png, "", "a@esempio.it,b@evil.example", false, "",
     false},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Sponsor, BannerTest, ::testing::ValuesIn(kBannerCases),
                         [](const ::testing::TestParamInfo<BannerCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowTest, TheAboutBoxAreasOpenTheMakerSiteAndMail)
{
    // The addresses are set before the box is created, so it finds them whether it reads them on
    // construction or at the click.
    dm->settings().setValue("Maker/WebSite", "https://www.brenvik.example/taccuro");
    dm->settings().setValue("Maker/Email", "assistenza@brenvik.example");
    TFAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), "Informazioni");
    EXPECT_EQ(about.size(), QSize(500, 300));
    for (ClickableArea *area : {about.productArea(), about.webArea(), about.mailArea()}) {
        EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
        click(area);
    }
    // The product and web areas both lead to the site, so the address is expected twice, then the
    // mail address with its prefix.
    EXPECT_EQ(user->urls, (QStringList{"https://www.brenvik.example/taccuro",
                                       "https://www.brenvik.example/taccuro",
                                       "mailto:assistenza@brenvik.example"}));
    about.activateWindow();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(MainWindowTest, TheSplashScreenShowsTheWaitNoticeAndTheVersion)
{
    // create() hands back a plain QWidget, which the unique_ptr deletes at the end. The cast only
    // gives access to the labels.
    std::unique_ptr<QWidget> splash(TFSplashScreen::create("1.0.1"));
    auto *s = qobject_cast<TFSplashScreen *>(splash.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), QSize(500, 300));
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(s->waitLabel()->text(), "Attendere prego, verifica aggiornamenti in corso....");
    EXPECT_EQ(s->versionLabel()->text(), "ver. 1.0.1");
    // The notice must end before the version begins, so the two labels don't overlap; the version
    // sits in the last 50 of the 300 pixels of height.
    EXPECT_LT(s->waitLabel()->geometry().right(), s->versionLabel()->geometry().left());
    EXPECT_GT(s->versionLabel()->geometry().top(), 250);
}

// The reminder footer adds the amounts as the rows show them, each to the cent: the
// single-precision column holds 12.345,67 as 12.345,669921875, and 2,000 of those
// added as doubles fall 16 cents short.
TEST_F(MainWindowTest, TheFooterSumIsTheSumOfTheAmountsAsShown)
{
    // One block inserts the rows inside the engine, where 2000 separate statements would be needed
    // otherwise. The date is a parameter, and today's date keeps each row within the list's limit.
    exec(archive(),
         "EXECUTE BLOCK (D DATE = ?) AS DECLARE I INTEGER = 1; BEGIN "
         "WHILE (I <= 2000) DO BEGIN INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, "
         "COMPLETATO, IMPORTO) VALUES (:I, 'Rata', :D, 0, 12345.67); I = I + 1; "
         "END END",
         {kToday});
    auto window = shownWindow();
    ASSERT_EQ(window->reminderGrid()->rows(), 2000);
    // 2000 × 12345,67 is 24.691.340,00. Adding the stored values unrounded gives 2000 ×
    // 12345,669921875 = 24.691.339,84375, which would show as 24.691.339,84.
    EXPECT_EQ(window->reminderFooter()->text(3), Formats::money(24691340.00));
}
