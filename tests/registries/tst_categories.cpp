// The categories and operations window: its two modes, the predefined category, the
// pick of an operation, the operations grid's place and the find functions.

#include "forms/listpanel.h"
#include "registries/tfelencodescrizioni.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Keeps an empty entry as an item of its own, since some tests check for it.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class CategoriesTest : public ArchiveFixture
{
protected:
    // The new window is made before the assignment destroys the one of an earlier call, and a
    // reference from that call is no longer valid afterwards.
    TFElencoDescrizioni &showWindow(bool pickMode = false)
    {
        window = shownWindow<TFElencoDescrizioni>(nullptr, pickMode);
        return *window;
    }
    void TearDown() override
    {
        // The window's grids follow the tables of dm, so it goes before the base class ends the
        // session.
        window.reset();
        ArchiveFixture::TearDown();
    }
    // The committed predefined category: the text of the one TDEF row, whose ID stays
    // NULL.
    static QString predefinedStored(const QString &archive)
    {
        const QList<QVariantList> all = rows(archive, "SELECT ID, TDESCRIZIONI FROM TDEF");
        // An unexpected state comes back as a marker text and not as a failure, so a comparison
        // shows what was found. The "WithoutARow" case expects "<0 rows>" on purpose.
        if (all.size() != 1)
            return QStringLiteral("<%1 rows>").arg(all.size());
        if (!all[0][0].isNull())
            return QStringLiteral("<ID not NULL>");
        return all[0][1].toString();
    }

    std::unique_ptr<TFElencoDescrizioni> window;
};

TEST_F(CategoriesTest, WindowShowsItsModes)
{
    openSession();
    struct Case
    {
        const char *name;
        bool pickMode;
        bool categoriesTabShown;
        int frontTab;
    };
    const Case cases[] = {{"from the main window", false, true, 0},
                          {"picking an operation", true, false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFElencoDescrizioni &w = showWindow(c.pickMode);
        EXPECT_EQ(w.windowTitle(), "Elenco Categorie e Operazioni ");
        EXPECT_EQ(w.tabs()->tabText(0), "Categoria");
        EXPECT_EQ(w.tabs()->tabText(1), "Operazione");
        EXPECT_EQ(w.tabs()->isTabVisible(0), c.categoriesTabShown);
        EXPECT_EQ(w.tabs()->currentIndex(), c.frontTab);
        ListPanel *front = c.frontTab == 0 ? w.categories() : w.operations();
        // focusWidget() gives the control that has or would get the focus within this window, so
        // the check does not depend on the window being active.
        EXPECT_EQ(w.focusWidget(), front->grid());
        EXPECT_EQ(w.BSeleziona()->isEnabled(), c.pickMode);
        EXPECT_EQ(w.selectAction()->isEnabled(), c.pickMode);

        EXPECT_EQ(w.categories()->grid()->model()->headerData(0, Qt::Horizontal), "CATEGORIE");
        EXPECT_EQ(w.operations()->grid()->model()->headerData(0, Qt::Horizontal), "OPERAZIONE");
        // 11 categories and 7 operations are what the archive holds when a test adds none. The two
        // trailing spaces are part of the footer's text.
        EXPECT_EQ(w.categories()->footer()->text(0), "N° 11  ");
        EXPECT_EQ(w.operations()->footer()->text(0), "N° 7  ");
        QStringList menu;
        for (QAction *a : w.operations()->menu()->actions())
            menu << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(menu, (QStringList{"Nuovo", "Modifica", "Elimina", "-", "Seleziona"}));
        EXPECT_EQ(w.CBPredefinita()->currentText(), "Varie");
        EXPECT_FALSE(w.CBPredefinita()->isEditable());
        w.close();
    }
}

TEST_F(CategoriesTest, BringingATabToTheFrontFocusesItsGrid)
{
    openSession();
    TFElencoDescrizioni &w = showWindow();
    QTabBar *bar = w.tabs()->tabBar();
    // Clicked on the bar itself, as the user does. The second click goes back, because the
    // categories tab is in front at the start and its focus would prove nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(w.focusWidget(), w.operations()->grid());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(w.focusWidget(), w.categories()->grid());
}

TEST_F(CategoriesTest, PickModeKeepsTheCategoriesTabOutOfReach)
{
    openSession();
    TFElencoDescrizioni &w = showWindow(true);
    // Qt fires a window's shortcuts only while it is active. Without this wait a gesture handled
    // by a shortcut might do nothing and the case would pass unproved.
    ASSERT_TRUE(waitActive(&w));
    QTabBar *bar = w.tabs()->tabBar();
    DataGrid *grid = w.operations()->grid();
    // Sends the event straight to the tab bar, which by default changes tab on the wheel. A delta
    // of 120 is one notch; the position is the centre of the operations tab, the one still
    // visible.
    auto wheel = [bar](int delta) {
        const QPointF at = bar->tabRect(1).center();
        QWheelEvent e(at, bar->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    };
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"wheel up on the tabs", [&] { wheel(120); }},
        {"wheel down on the tabs", [&] { wheel(-120); }},
        {"Left on the tabs", [&] { QTest::keyClick(bar, Qt::Key_Left); }},
        {"Home on the tabs", [&] { QTest::keyClick(bar, Qt::Key_Home); }},
        {"Ctrl+Tab", [&] { QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+Shift+Tab",
         [&] { QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.gesture();
        // Checked after each gesture on the same window, so the next one starts again from the
        // operations tab.
        EXPECT_EQ(w.tabs()->currentIndex(), 1);
        EXPECT_FALSE(w.categories()->isVisible());
    }
}

// What the archive holds before the window opens.
struct PredefinedCase
{
    const char *name;
    // SQL run before the session opens, so the program finds the archive already in this state.
    QStringList before;
    // What predefinedStored() gives while the window is still open, with the new choice made but
    // not yet written.
    QString storedBefore;
};

// GoogleTest finds this by the argument's type. Without it a failing case would be printed as raw
// bytes.
void PrintTo(const PredefinedCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface and not TestWithParam, because CategoriesTest already brings in
// ::testing::Test.
class PredefinedTest : public CategoriesTest, public ::testing::WithParamInterface<PredefinedCase>
{
};

TEST_P(PredefinedTest, ChoiceIsStoredOnCloseAndSurvivesReopening)
{
    for (const QString &sql : GetParam().before)
        exec(archive(), sql);
    openSession();
    TFElencoDescrizioni &w = showWindow();
    QTest::keyClicks(w.CBPredefinita(), "Comp"); // the user picks it by its start
    EXPECT_EQ(w.CBPredefinita()->currentText(), "Compensi");
    // The choice shows in the box at once but reaches the archive only on closing, here with
    // Escape, which keeps the choice and does not cancel it.
    EXPECT_EQ(predefinedStored(archive()), GetParam().storedBefore);

    QTest::keyClick(w.categories()->grid(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(predefinedStored(archive()), "Compensi");

    // The window goes before the TDM it works on. The new TDM has to read the archive again, so
    // "Compensi" cannot come from anything kept in memory.
    window.reset();
    dm.reset();
    dm = std::make_unique<TDM>(folder(), user);
    openSession();
    EXPECT_EQ(showWindow().CBPredefinita()->currentText(), "Compensi");
    window->close();
    EXPECT_EQ(predefinedStored(archive()), "Compensi");
}

// With no row to start from, closing must add exactly one, its ID left NULL, or predefinedStored()
// returns a marker. The case names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tdef, PredefinedTest,
                         ::testing::Values(PredefinedCase{"WithItsRow", {}, "Varie"},
                                           PredefinedCase{
                                               "WithoutARow", {"DELETE FROM TDEF"}, "<0 rows>"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CategoriesTest, DeletingThePredefinedCategoryLeavesTdefAlone)
{
    openSession();
    TFElencoDescrizioni &w = showWindow();
    QTest::keyClicks(w.categories()->grid(), "Var");
    // Typing moves the grid to the row to delete; the test stops here if it landed on another one.
    ASSERT_EQ(dm->TDescrizioni->value("DESCRIZIONE"), "Varie");
    // Queued before the click, because the question is asked while the click is being handled.
    user->confirmAnswers.enqueue(true);
    w.categories()->deleteButton()->click();

    EXPECT_TRUE(
        rows(archive(), "SELECT ID FROM TDESCRIZIONI WHERE DESCRIZIONE = 'Varie'").isEmpty());
    EXPECT_FALSE(itemsOf(w.CBPredefinita()).contains("Varie"));
    // TDEF still names "Varie", which the list no longer has, so nothing is selected. Closing in
    // that state must not write an empty choice over the stored text.
    EXPECT_EQ(w.CBPredefinita()->currentIndex(), -1);
    w.close();
    EXPECT_EQ(predefinedStored(archive()), "Varie");
}

TEST_F(CategoriesTest, PredefinedListCountsThenFetchesAndFollowsEveryChange)
{
    exec(archive(), "DELETE FROM TDESCRIZIONI");
    openSession();
    TFElencoDescrizioni &w = showWindow();
    EXPECT_EQ(w.CBPredefinita()->count(), 0); // no empty entry without categories

    // Set up before the click below, which opens the editor that this fills in and saves.
    onEditor([](TextEditorWindow &e) {
        QTest::keyClicks(e.textBox(), "Prima");
        e.saveButton()->click();
    });
    w.categories()->newButton()->click();
    EXPECT_EQ(itemsOf(w.CBPredefinita()), (QStringList{"", "Prima"}));
    EXPECT_EQ(w.CBPredefinita()->currentIndex(), -1); // TDEF still names "Varie"

    // Another writer adds one: the list shows it when the window is active again.
    exec(archive(), "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (9, 'Altra')");
    // A second window takes the activation away, so that w really becomes active again and rereads
    // its list. "Altra" comes before "Prima" though added after it: the list is in order of name,
    // not of entry.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w.activateWindow();
    ASSERT_TRUE(waitActive(&w));
    EXPECT_EQ(itemsOf(w.CBPredefinita()), (QStringList{"", "Altra", "Prima"}));
}

struct PickCase
{
    const char *name;
    QStringList before;
    QString typedInGrid;
    bool byMenu;
    // A null QVariant stands for nothing to pick; its toString() is compared with picked().
    QVariant expected;
};

void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.name;
}

class PickTest : public CategoriesTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(PickTest, SelectHandsTheOperationToTheJournalEntry)
{
    const PickCase &c = GetParam();
    for (const QString &sql : c.before)
        exec(archive(), sql);
    openSession();
    TFElencoDescrizioni &w = showWindow(true);
    QTest::keyClicks(w.operations()->grid(), c.typedInGrid);
    if (c.byMenu)
        w.selectAction()->trigger();
    else
        w.BSeleziona()->click();

    EXPECT_FALSE(w.isVisible());
    // Also expected with an empty list: the window closes as accepted, with nothing picked.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Handed back for the editor; the journal view is not touched.
    EXPECT_EQ(w.picked(), c.expected.toString());
    EXPECT_EQ(dm->TPNota->state(), TableView::State::Browse);
    EXPECT_FALSE(dm->TPred->isEditing()); // the TDEF row was posted on closing
    EXPECT_EQ(predefinedStored(archive()), "Varie");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PickTest,
    ::testing::Values(PickCase{"ByButton", {}, "Prel", false, QString("Prelievo contanti")},
                      PickCase{"ByMenu", {}, "Comm", true, QString("Commissioni bancarie")},
                      PickCase{
                          "FromAnEmptyList", {"DELETE FROM TOPERAZIONI"}, "", false, QVariant()}),
    [](const auto &info) { return std::string(info.param.name); });

// Where the grid shows its current row: the number of rows shown whole above it, and
// whether it is shown whole itself.
struct GridPlace
{
    // placeOf() counts from 0, so -1 marks a place never measured. If the editor's handler did not
    // run, the comparison fails instead of matching by chance.
    int wholeRowsAbove = -1;
    bool whole = false;
    bool operator==(const GridPlace &o) const = default;
};

void PrintTo(const GridPlace &p, std::ostream *os)
{
    *os << p.wholeRowsAbove << " whole rows above, " << (p.whole ? "whole" : "cut");
}

// With "Voce 20" at the top and "Voce 23" current, rows 20, 21 and 22 are whole above it and the
// count is 3. Rows scrolled off the top have a negative top() and are not counted, so the result
// is the row's place on screen and not in the table.
GridPlace placeOf(const DataGrid *grid)
{
    const int height = grid->viewport()->height();
    auto shownWhole = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        // bottom() is the last pixel line inside the row, so a row that ends exactly at the
        // viewport's edge counts as whole.
        return r.top() >= 0 && r.bottom() < height;
    };
    const int current = grid->currentIndex().row();
    GridPlace p{0, shownWhole(current)};
    for (int row = 0; row < current; ++row)
        p.wholeRowsAbove += shownWhole(row) ? 1 : 0;
    return p;
}

TEST_F(CategoriesTest, OperationsGridKeepsItsPlaceAcrossTheEditor)
{
    // The numbers are padded to two digits, "Voce 01" to "Voce 40", so that order by text is also
    // order by number.
    for (int i = 1; i <= 40; ++i)
        exec(archive(), "INSERT INTO TOPERAZIONI (ID, OPERAZIONE) VALUES (?, ?)",
             {100 + i, QStringLiteral("Voce %1").arg(i, 2, 10, QChar('0'))});
    openSession();
    TFElencoDescrizioni &w = showWindow();
    w.tabs()->setCurrentIndex(1);
    DataGrid *grid = w.operations()->grid();
    const int firstVoce = 7; // after the seven operations of the template

    struct Case
    {
        const char *name;
        int top;     // "Voce <top>" at the top of the grid; 0: the grid scrolled to its end
        int clicked; // the user clicks "Voce <clicked>"
        QPushButton *button;
        QString typed; // saved when not empty, else the editor is left with Escape
        QString expected;
    };
    // The cases share one archive and run in this order. "Voce 28a", added by the third, comes
    // after "Voce 28", so the fourth still finds that one at the same row.
    const Case cases[] = {
        {"change", 20, 23, w.operations()->editButton(), " bis", "Voce 23 bis"},
        {"change at the end", 0, 40, w.operations()->editButton(), " ter", "Voce 40 ter"},
        {"new", 25, 28, w.operations()->newButton(), "Voce 28a", "Voce 28a"},
        {"new left unsaved", 25, 28, w.operations()->newButton(), "", "Voce 28"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.top > 0)
            grid->scrollTo(grid->model()->index(firstVoce + c.top - 1, 0),
                           QAbstractItemView::PositionAtTop);
        else
            grid->scrollToBottom();
        // "Voce 23" is at row 7 + 23 - 1 = 29, as rows count from 0.
        const QRect cell = grid->visualRect(grid->model()->index(firstVoce + c.clicked - 1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The number is not padded here, so a case has to click one of two digits.
        ASSERT_EQ(dm->TOperazioni->value("OPERAZIONE"), QStringLiteral("Voce %1").arg(c.clicked));
        const QVariant clickedKey = dm->TOperazioni->value("ID");
        const GridPlace before = placeOf(grid);

        QVariant key;
        GridPlace inEditor;
        // Runs during the click below. The key is read here because a new row has its own ID,
        // unlike the clicked one, and the place because a saved row must stay where it was with
        // the editor open.
        onEditor([&](TextEditorWindow &e) {
            key = dm->TOperazioni->value("ID");
            inEditor = placeOf(grid);
            if (c.typed.isEmpty()) {
                QTest::keyClick(e.textBox(), Qt::Key_Escape);
                return;
            }
            // Puts the cursor after the existing text, so that " bis" is added to "Voce 23" and
            // does not replace it.
            QTest::keyClick(e.textBox(), Qt::Key_End);
            QTest::keyClicks(e.textBox(), c.typed);
            e.saveButton()->click();
        });
        c.button->click();

        const bool saved = !c.typed.isEmpty();
        EXPECT_EQ(dm->TOperazioni->value("ID"), saved ? key : clickedKey);
        EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), c.expected);
        EXPECT_EQ(grid->currentIndex().row(), dm->TOperazioni->currentRow());
        EXPECT_TRUE(inEditor.whole);
        // After saving, the grid stays as it was behind the editor; after Escape it is back where
        // it was before the button was pressed, on the clicked row.
        EXPECT_EQ(placeOf(grid), saved ? inEditor : before);
        EXPECT_EQ(w.focusWidget(), grid);
    }
}

TEST_F(CategoriesTest, GridsFindByTypingAndWithCtrlF)
{
    openSession();
    TFElencoDescrizioni &w = showWindow();
    // Lower case and a space on purpose: the search ignores case, and the space counts as part of
    // the text.
    QTest::keyClicks(w.categories()->grid(), "spese g");
    EXPECT_EQ(dm->TDescrizioni->value("DESCRIZIONE"), "Spese generali");

    w.tabs()->setCurrentIndex(1);
    DataGrid *grid = w.operations()->grid();
    QTest::keyClicks(grid, "Ver");
    EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), "Versamento contanti");

    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *find = grid->findBox();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(w.focusWidget(), find);
    // The box also finds text inside a name: "f24" is at the end of "Pagamento F24".
    QTest::keyClicks(find, "f24");
    EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), "Pagamento F24");
    find->clear();
    // Two operations contain this word. From "Pagamento F24" the first found is "Prelievo
    // contanti", Enter goes on to "Versamento contanti", and the next Enter starts over.
    QTest::keyClicks(find, "contanti");
    EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), "Prelievo contanti");
    // Enter finds the next one; it is not "&Modifica" here.
    EXPECT_FALSE(opensWindow([&] { QTest::keyClick(find, Qt::Key_Return); }));
    EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), "Versamento contanti");
    EXPECT_FALSE(opensWindow([&] { QTest::keyClick(find, Qt::Key_Return); }));
    EXPECT_EQ(dm->TOperazioni->value("OPERAZIONE"), "Prelievo contanti"); // round again

    QTest::keyClick(find, Qt::Key_Escape); // closes the box, not the window
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), grid);
}

TEST_F(CategoriesTest, EscapeClosesTheWindowFromAnyControl)
{
    openSession();
    struct Case
    {
        const char *name;
        std::function<QWidget *(TFElencoDescrizioni &)> control;
    };
    const Case cases[] = {
        {"categories grid", [](TFElencoDescrizioni &w) { return w.categories()->grid(); }},
        {"predefined category", [](TFElencoDescrizioni &w) { return w.CBPredefinita(); }},
        {"a button", [](TFElencoDescrizioni &w) { return w.categories()->newButton(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, as Escape has closed the one before.
        TFElencoDescrizioni &w = showWindow();
        ASSERT_TRUE(waitActive(&w));
        QWidget *control = c.control(w);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        // However the window is closed, no edit of TPred may stay open behind it.
        EXPECT_FALSE(dm->TPred->isEditing());
    }
}

TEST_F(CategoriesTest, AltLettersPressTheButtonsOfTheTabInFront)
{
    openSession();
    TFElencoDescrizioni &w = showWindow();
    struct Case
    {
        const char *name;
        int tab;
        QString caption;
    };
    // Both panels have a "&Nuovo" button. The editor's caption tells which of the two Alt+N
    // pressed.
    const Case cases[] = {{"categories", 0, "Nuova Categoria"},
                          {"operations", 1, "Nuova Operazione"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.tabs()->setCurrentIndex(c.tab);
        ASSERT_TRUE(waitActive(&w));
        // Filled in by the handler, so it also serves as the sign that the editor has opened; the
        // wait below goes by it.
        QString caption;
        onEditor([&](TextEditorWindow &e) {
            caption = e.windowTitle();
            QTest::keyClicks(e.textBox(), "Con Alt");
            QTest::keyClick(e.textBox(), Qt::Key_S, Qt::AltModifier); // "&Salva (F10)"
            EXPECT_TRUE(QTest::qWaitFor([&] { return !e.isVisible(); }, 2000));
        });
        QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier); // "&Nuovo"
        EXPECT_TRUE(QTest::qWaitFor([&] { return !caption.isEmpty(); }, 2000));
        EXPECT_EQ(caption, c.caption);
    }
    // One row in each table: had Alt+N gone to the same panel twice, one table would hold two and
    // the other none.
    EXPECT_EQ(rows(archive(), "SELECT ID FROM TDESCRIZIONI WHERE DESCRIZIONE = 'Con Alt'").size(),
              1);
    EXPECT_EQ(rows(archive(), "SELECT ID FROM TOPERAZIONI WHERE OPERAZIONE = 'Con Alt'").size(), 1);
}
