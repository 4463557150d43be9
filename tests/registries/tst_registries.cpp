// The list and editor window patterns, as the categories, operations and banks
// windows show them, driven on a real archive.

#include "forms/listpanel.h"
#include "registries/tfelencobanche.h"
#include "registries/tfelencodescrizioni.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <ostream>

namespace {

// One registry: its table and the texts its windows use.
struct Registry
{
    // Doubles as the suffix of the generated test names, where GoogleTest accepts only letters,
    // digits and underscores and wants no duplicates.
    const char *name;
    // The table and column names are spliced into SQL text with arg(), because an identifier can't
    // be a bound parameter.
    QString table;
    QString column;
    QString newCaption;
    QString editCaption;
    QString label;
    QString emptyMessage;
    // goTo() types just the first four characters of this, so no other row that starts the same
    // way may come up first in the grid.
    QString existing;      // a row the archive holds when the window opens
    QString journalColumn; // where a journal entry keeps the text
    // Opens the list window with the registry's tab in front.
    std::function<QDialog *(ListPanel *&panel)> open;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Registry. Without it a failing test would print the parameter as raw bytes.
void PrintTo(const Registry &r, std::ostream *os)
{
    *os << r.name;
}

// The three openers share one contract: the caller owns the returned window, and `panel` is set to
// a list inside it that must not be used once the window is gone.
QDialog *openCategories(ListPanel *&panel)
{
    auto *w = new TFElencoDescrizioni;
    panel = w->categories();
    return w;
}

QDialog *openOperations(ListPanel *&panel)
{
    auto *w = new TFElencoDescrizioni;
    // Tab indexes start at 0, so this is the second tab. It has to be in front because the tests
    // send keys to its grid and check which widget has the focus.
    w->tabs()->setCurrentIndex(1);
    panel = w->operations();
    return w;
}

QDialog *openBanks(ListPanel *&panel)
{
    auto *w = new TFElencoBanche;
    panel = w->banks();
    return w;
}

// The values follow the field order of Registry. "Banca Sella" is inserted by showWindow(), while
// the rows named for the other two must already be in the fixture's archive.
const Registry kRegistries[] = {
    {"Categories", "TDESCRIZIONI", "DESCRIZIONE", "Nuova Categoria", "Modifica Categoria",
     "Categoria :", "Attenzione, non è stata specificata nessuna categoria", "Compensi", "GRUPPO",
     openCategories},
    {"Operations", "TOPERAZIONI", "OPERAZIONE", "Nuova Operazione", "Modifica Operazione",
     "Operazione :", "Attenzione, non è stata specificata nessuna operazione", "Pagamento F24",
     "DESCRIZIONE", openOperations},
    {"Banks", "TBANCHE", "BANCA", "Nuova Banca", "Modifica Banca",
     "Banca :", "Attenzione, non è stata specificata la banca", "Banca Sella", "BANCA", openBanks},
};

QString footerOf(ListPanel *panel)
{
    // The whole count text sits in the first footer section, two trailing blanks included, so the
    // expected strings carry them too, as in "N° 3  ".
    return panel->footer()->text(0);
}

// Replaces the box's text as a user does: select all, then type.
void retype(QLineEdit *box, const QString &text)
{
    // With everything selected, the first typed character replaces the old text. An empty `text`
    // would send no key at all and leave the old content standing, hence the separate Backspace.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

} // namespace

// Runs each test once per entry of kRegistries. The checks compare two sides: stored() and
// storedRows() ask the archive directly, while `panel` shows what the session's view holds.
class RegistryTest : public ArchiveFixture, public ::testing::WithParamInterface<Registry>
{
protected:
    // Opens the session on an archive that also holds two banks, runs `before` on it
    // first, and shows the registry's list window.
    void showWindow(const QStringList &before = {})
    {
        // These two rows make the next free bank ID 3. They go in before `before` runs, so a
        // DELETE passed there empties this table as well.
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Sella')");
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, 'Unicredit')");
        for (const QString &sql : before)
            exec(archive(), sql);
        // The session opens after all the inserts, so the window's first load already has the
        // prepared rows.
        openSession();
        window.reset(GetParam().open(panel));
        // Key clicks and focus checks need a window that is really on screen. ASSERT_ macros
        // return from the enclosing function, which is why this helper has to be void.
        ASSERT_TRUE(showExposed(window.get()));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() before it destroys the fixture's members. Left to its
        // destructor, the window would outlive whatever the base class takes down here.
        window.reset();
        ArchiveFixture::TearDown();
    }
    // Committed rows of the registry's table with this text.
    int stored(const QString &text) const
    {
        const Registry &r = GetParam();
        // The text is bound as a parameter, so quotes in it do no harm. The count tells a missing
        // row (0) from a single one (1) and a repeated one (2).
        return firstRow(
                   archive(),
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.table, r.column),
                   {text})
            .value(0)
            .toInt();
    }
    int storedRows() const
    {
        return firstRow(archive(), "SELECT COUNT(*) FROM " + GetParam().table).value(0).toInt();
    }
    // Makes the row with this text current as the user does: typing its start in the
    // grid.
    void goTo(const QString &text)
    {
        // "Compensi" is looked up as "Comp" and "Banca Sella" as "Banc". The check that follows
        // compares the full text, so landing on a neighbour with the same start fails the test.
        QTest::keyClicks(panel->grid(), text.left(4));
        ASSERT_EQ(panel->view().value(GetParam().column).toString(), text);
    }

    std::unique_ptr<QDialog> window;
    // Points into `window`, so it is valid from showWindow() until TearDown() and null before
    // that.
    ListPanel *panel = nullptr;
};

// The callback is handed to onEditor() before the click, because the click returns when the editor
// is already finished with. Everything after it therefore checks the final state.
TEST_P(RegistryTest, NewRowReachesTheArchiveOnlyWhenSaved)
{
    showWindow();
    const Registry &r = GetParam();
    const int before = storedRows();
    // A new row is expected to take the highest ID plus one: with banks 1 and 2 that is 3. On an
    // empty table MAX gives NULL, which toInt() turns into 0, so the result would be 1.
    const int nextId = firstRow(archive(), "SELECT MAX(ID) FROM " + r.table).value(0).toInt() + 1;
    onEditor([&](TextEditorWindow &e) {
        EXPECT_EQ(e.windowTitle(), r.newCaption);
        EXPECT_EQ(e.label()->text(), r.label);
        EXPECT_EQ(e.focusWidget(), e.textBox());
        QTest::keyClicks(e.textBox(), "Nuova voce");
        // The text is in the box but not yet committed. Together with the check after F10 this
        // shows that saving, not typing, writes the row.
        EXPECT_EQ(stored("Nuova voce"), 0);
        QTest::keyClick(e.textBox(), Qt::Key_F10);
    });
    panel->newButton()->click();

    // The lookup goes by text and compares the ID, so one check covers both that the row was
    // stored and which number it got.
    EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT ID FROM %1 WHERE %2 = 'Nuova voce'")
                                      .arg(r.table, r.column)),
              QVariantList{nextId});
    EXPECT_EQ(storedRows(), before + 1);
    EXPECT_EQ(footerOf(panel), QStringLiteral("N° %1  ").arg(before + 1));
    EXPECT_EQ(panel->view().value(r.column).toString(), "Nuova voce");
    EXPECT_EQ(window->focusWidget(), panel->grid());
    // The streamed text appears only on failure and shows which messages the user would have seen.
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
}

TEST_P(RegistryTest, ChangeReachesTheArchiveOnlyWhenSaved)
{
    showWindow();
    const Registry &r = GetParam();
    goTo(r.existing);
    // Kept because the text is about to change, so the ID is the one way left to find the same row
    // again.
    const QVariant id = panel->view().value("ID");
    onEditor([&](TextEditorWindow &e) {
        EXPECT_EQ(e.windowTitle(), r.editCaption);
        EXPECT_EQ(e.textBox()->text(), r.existing);
        retype(e.textBox(), "Voce cambiata");
        // One row with the old text is still committed while the box already shows the new one.
        EXPECT_EQ(stored(r.existing), 1);
        e.saveButton()->click();
    });
    QTest::keyClick(panel->grid(), Qt::Key_Return); // Enter acts as "&Modifica"

    EXPECT_EQ(stored(r.existing), 0);
    EXPECT_EQ(firstRow(archive(),
                       QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(r.column, r.table),
                       {id}),
              QVariantList{"Voce cambiata"});
    // The cursor must still be on the edited row, even though its new text may sort elsewhere in
    // the list.
    EXPECT_EQ(panel->view().value("ID"), id);
}

// Deletes the same row twice, first answering no and then yes. There is no second goTo() in
// between, so the test also relies on a refused deletion leaving the current row where it was.
TEST_P(RegistryTest, DeletionAsksAndOnlySiDeletes)
{
    showWindow();
    const Registry &r = GetParam();
    const int before = storedRows();
    goTo(r.existing);
    const QString question = "Eliminare \"" + r.existing + "\" ?";

    // The answer has to be queued before the click, since the question comes up and is answered
    // while the click is being handled.
    user->confirmAnswers.enqueue(false);
    panel->deleteButton()->click();
    EXPECT_EQ(user->confirmations, QStringList{question});
    EXPECT_EQ(stored(r.existing), 1);
    EXPECT_EQ(footerOf(panel), QStringLiteral("N° %1  ").arg(before));
    EXPECT_EQ(window->focusWidget(), panel->grid());

    user->confirmAnswers.enqueue(true);
    // The test counts on the menu order: index 1 is "Modifica" and index 2 is "Elimina". An item
    // inserted ahead of them would shift both here and in EmptyGridIgnoresChangeAndDelete.
    panel->menu()->actions().at(2)->trigger(); // "Elimina" of the context menu
    // The list of questions is not cleared between the two attempts, so it now holds the same one
    // twice.
    EXPECT_EQ(user->confirmations, (QStringList{question, question}));
    EXPECT_EQ(stored(r.existing), 0);
    EXPECT_EQ(storedRows(), before - 1);
    EXPECT_EQ(footerOf(panel), QStringLiteral("N° %1  ").arg(before - 1));
}

// The new row exists in the view while the editor is open, so Escape has to remove it there too.
// That is why both the archive's count and the view's are compared, and the view must have left
// editing mode.
TEST_P(RegistryTest, EscapeOnAnUntouchedNewRowLeavesNoRow)
{
    showWindow();
    const int before = storedRows();
    onEditor([](TextEditorWindow &e) { QTest::keyClick(e.textBox(), Qt::Key_Escape); });
    panel->newButton()->click();

    EXPECT_TRUE(user->closePrompts.isEmpty());
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(panel->view().rowCount(), before);
    EXPECT_FALSE(panel->view().isEditing());
    EXPECT_EQ(footerOf(panel), QStringLiteral("N° %1  ").arg(before));
}

// Runs the three answers to the closing question, plus a "Si" whose save is refused, one after
// another on the same window and archive. Rows saved by an earlier case stay for the later ones.
TEST_P(RegistryTest, ClosePromptAnswers)
{
    showWindow();
    const Registry &r = GetParam();
    using A = UserDialogs::CloseAnswer;
    struct Case
    {
        const char *name;
        A answer;
        // Differs from case to case, because stored() would otherwise count a row left by an
        // earlier one.
        QString typed;
        bool byCloseBox; // else Escape
        bool staysOpen;
        bool saved;
        QStringList notices;
    };
    const Case cases[] = {
        {"Si saves", A::Si, "Risposta si", false, false, true, {}},
        {"No discards", A::No, "Risposta no", true, false, false, {}},
        {"Annulla keeps the window", A::Annulla, "Risposta annulla", false, true, false, {}},
        {"Si with an empty box fails the save", A::Si, "", true, true, false, {r.emptyMessage}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->notices.clear();
        user->closePrompts.clear();
        user->closeAnswers.enqueue(c.answer);
        // Taken anew for each case: the first one saves a row, so the second starts with one more.
        const int rowsBefore = storedRows();
        onEditor([&](TextEditorWindow &e) {
            // Makes sure the row counts as touched. In the last case the box ends up empty again,
            // and without this keystroke it would be like the untouched row, which closes without
            // asking.
            QTest::keyClicks(e.textBox(), "x");
            retype(e.textBox(), c.typed);
            if (c.byCloseBox)
                e.close();
            else
                QTest::keyClick(e.textBox(), Qt::Key_Escape);
            EXPECT_EQ(e.isVisible(), c.staysOpen);
            if (e.isVisible()) {
                // A window that stays open must keep both the unsaved row and the typed text, so
                // the user can go on from there.
                EXPECT_TRUE(panel->view().isEditing());
                EXPECT_EQ(e.textBox()->text(), c.typed);
                // Ends the editor so that the click that opened it can return and the next case
                // can start. A question here would show up as a second entry in `closePrompts`.
                e.cancelButton()->click(); // leaves without a question
            }
        });
        panel->newButton()->click();

        EXPECT_EQ(user->closePrompts, QStringList{"Salvare prima di uscire?"});
        EXPECT_EQ(user->notices, c.notices);
        EXPECT_EQ(storedRows(), rowsBefore + (c.saved ? 1 : 0));
        EXPECT_EQ(panel->view().rowCount(), rowsBefore + (c.saved ? 1 : 0));
        // There is no text to look up for the empty case; the row counts above already cover it.
        if (!c.typed.isEmpty()) {
            EXPECT_EQ(stored(c.typed), c.saved ? 1 : 0);
        }
    }
}

// Only a truly empty text is refused. Three blanks are stored as they are, and repeating an
// existing text gives two rows with it, so texts are not unique keys.
TEST_P(RegistryTest, TextMustNotBeEmptyButMayBeBlanksOrRepeated)
{
    showWindow();
    const Registry &r = GetParam();
    struct Case
    {
        const char *name;
        QString text;
        bool refused;
        int storedAfter; // rows with this text
    };
    const Case cases[] = {
        {"empty", "", true, 0},
        {"blanks only", "   ", false, 1},
        {"same as another row", r.existing, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->notices.clear();
        const int rowsBefore = storedRows();
        onEditor([&](TextEditorWindow &e) {
            QTest::keyClicks(e.textBox(), c.text);
            // Moves the focus off the text box first. Otherwise the later focus check would pass
            // even if a refusal did not bring the user back to the box.
            e.saveButton()->setFocus();
            e.saveButton()->click();
            EXPECT_EQ(e.isVisible(), c.refused);
            if (c.refused) {
                EXPECT_EQ(e.focusWidget(), e.textBox());
                e.cancelButton()->click();
            }
        });
        panel->newButton()->click();

        EXPECT_EQ(user->notices, c.refused ? QStringList{r.emptyMessage} : QStringList{});
        // A refused save, once cancelled, must leave the count as it was; an accepted one adds
        // exactly one row.
        EXPECT_EQ(storedRows(), rowsBefore + (c.refused ? 0 : 1));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(stored(c.text), c.storedAfter);
        }
    }
}

// Tries each way of changing or deleting while there is no current row, then adds a first row to
// show that the list still works.
TEST_P(RegistryTest, EmptyGridIgnoresChangeAndDelete)
{
    showWindow({"DELETE FROM " + GetParam().table});
    DataGrid *grid = panel->grid();
    // A one-pixel rectangle, so its centre is the point (10, 10) near the viewport's top left
    // corner.
    const QRect cell(QPoint(10, 10), QSize(1, 1));
    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    // The lambdas capture locals by reference, which holds because they run inside this test.
    const Step steps[] = {
        {"Modifica button", [&] { panel->editButton()->click(); }},
        {"Elimina button", [&] { panel->deleteButton()->click(); }},
        {"Modifica menu item", [&] { panel->menu()->actions().at(1)->trigger(); }},
        {"Elimina menu item", [&] { panel->menu()->actions().at(2)->trigger(); }},
        {"Enter", [&] { QTest::keyClick(grid, Qt::Key_Return); }},
        {"double click",
         [&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(opensWindow(s.run));
    }
    // Deleting with no row must not even ask, since there is no text to put in the question.
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_EQ(footerOf(panel), "N° 0  ");

    onEditor([](TextEditorWindow &e) {
        QTest::keyClicks(e.textBox(), "Prima");
        e.saveButton()->click();
    });
    panel->newButton()->click();
    // With the table emptied, numbering starts at 1 again.
    EXPECT_EQ(firstRow(archive(), "SELECT ID FROM " + GetParam().table), QVariantList{1});
    EXPECT_EQ(footerOf(panel), "N° 1  ");
}

// A journal entry holds a copy of the text, not a link to the row. Renaming "Compensi" and then
// deleting it must therefore leave the entry's text and amount as they were.
TEST_P(RegistryTest, JournalEntriesKeepTheirTextWhenTheRowChangesOrGoes)
{
    const Registry &r = GetParam();
    // The entry is inserted through `before`, so it is there when the session opens. The
    // registry's text goes straight into the quoted SQL, so `existing` must not contain an
    // apostrophe.
    showWindow({QStringLiteral("INSERT INTO TPNOTA (ID, DATA, %1, CASSAAVERE) "
                               "VALUES (1, '2024-03-05', '%2', 10)")
                    .arg(r.journalColumn, r.existing)});
    const QString entry =
        QStringLiteral("SELECT %1, CASSAAVERE FROM TPNOTA WHERE ID = 1").arg(r.journalColumn);
    const QVariantList before = firstRow(archive(), entry);
    ASSERT_EQ(before, (QVariantList{r.existing, 10.0}));

    goTo(r.existing);
    onEditor([](TextEditorWindow &e) {
        retype(e.textBox(), "Nome nuovo");
        QTest::keyClick(e.textBox(), Qt::Key_F10);
    });
    panel->editButton()->click();
    // Fatal on purpose: if the rename never reached the archive, an unchanged entry would prove
    // nothing. The same goes for the deletion below.
    ASSERT_EQ(stored("Nome nuovo"), 1);
    EXPECT_EQ(firstRow(archive(), entry), before);

    user->confirmAnswers.enqueue(true);
    // The renamed row is still the current one, so the deletion hits it without another search.
    panel->deleteButton()->click();
    ASSERT_EQ(stored("Nome nuovo"), 0);
    EXPECT_EQ(firstRow(archive(), entry), before);
}

// The names come out like Registries/RegistryTest.ClosePromptAnswers/Banks, which lets a filter
// pick a single registry.
INSTANTIATE_TEST_SUITE_P(Registries, RegistryTest, ::testing::ValuesIn(kRegistries),
                         [](const auto &info) { return std::string(info.param.name); });

// Unlike RegistryTest, this adds no banks, so a test can read back its one new row without a
// WHERE.
class BanksTest : public ArchiveFixture
{
};

// Types 260 letters that cycle through the alphabet, ten more than the box takes. Comparing with
// the first 250 shows that the surplus is cut at the end and that the archive shortens nothing
// further.
TEST_F(BanksTest, BankNameOf250CharactersIsStoredWhole)
{
    openSession();
    TFElencoBanche window;
    window.show();
    QString typed;
    for (int i = 0; i < 260; ++i)
        typed += QChar('a' + i % 26);
    onEditor([&](TextEditorWindow &e) {
        QTest::keyClicks(e.textBox(), typed);
        EXPECT_EQ(e.textBox()->text(), typed.left(250)); // the box takes no more
        e.saveButton()->click();
    });
    window.banks()->newButton()->click();

    EXPECT_EQ(firstRow(archive(), "SELECT BANCA FROM TBANCHE"), QVariantList{typed.left(250)});
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
}

class EditorFailureTest : public ArchiveFixture
{
};

// Puts the session's copy of a category out of step with the archive, then tries to save over it
// in two ways. Each try must report one error, keep the other user's text and leave the editor
// open with the change still pending.
TEST_F(EditorFailureTest, ArchiveErrorOnSaveLeavesTheEditorOpenAndChanged)
{
    openSession();
    TFElencoDescrizioni window;
    window.show();
    ListPanel *panel = window.categories();
    QTest::keyClicks(panel->grid(), "Comp");
    // The update that follows addresses ID 4 directly, so that has to be the row made current
    // here. Fatal, because otherwise the rest would edit a row without a conflict.
    ASSERT_EQ(dm->TDescrizioni->value("DESCRIZIONE"), "Compensi");
    // Another user changes the row after this session read it.
    exec(archive(), "UPDATE TDESCRIZIONI SET DESCRIZIONE = 'Compensi altrove' WHERE ID = 4");

    struct Case
    {
        const char *name;
        std::function<void(TextEditorWindow &)> save;
    };
    const Case cases[] = {
        {"F10", [](TextEditorWindow &e) { QTest::keyClick(e.textBox(), Qt::Key_F10); }},
        {"Si at the close box",
         [this](TextEditorWindow &e) {
             user->closeAnswers.enqueue(UserDialogs::CloseAnswer::Si);
             e.close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so that the count of one error belongs to this attempt alone.
        user->errors.clear();
        onEditor([&](TextEditorWindow &e) {
            retype(e.textBox(), "Compensi qui");
            c.save(e);
            EXPECT_EQ(user->errors.size(), 1);
            EXPECT_TRUE(e.isVisible());
            EXPECT_FALSE(e.isClean());
            // Giving up the edit puts the session's row back to "Compensi", which lets the second
            // case start from the same conflict.
            e.cancelButton()->click();
        });
        panel->editButton()->click();
        EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE FROM TDESCRIZIONI WHERE ID = 4"),
                  QVariantList{"Compensi altrove"});
        // The session still shows the text it read at the start: the failed save neither took over
        // the typed text nor reloaded the other user's.
        EXPECT_EQ(dm->TDescrizioni->value("DESCRIZIONE"), "Compensi");
    }
}

// Not a check: saves a picture of every window for a person to look at. Run with
// --gtest_also_run_disabled_tests; the pictures go to $TACCURO_SCREENS (or /tmp).
TEST_F(BanksTest, DISABLED_Screenshots)
{
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Sella')");
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, 'Unicredit')");
    openSession();
    const QString dir = qEnvironmentVariable("TACCURO_SCREENS", "/tmp");
    // Saves for example /tmp/reg_categorie.png. The folder is not created here, so it must exist.
    // The short extra wait gives late repaints time to finish before the grab.
    auto save = [&](QWidget *w, const QString &name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(50);
        EXPECT_TRUE(w->grab().save(dir + "/reg_" + name + ".png"));
    };
    auto editorShot = [&](const QString &name, const QString &text) {
        // `name` and `text` are captured by copy because the callback runs at a later click, after
        // editorShot() has returned and its parameters are gone.
        onEditor([&, name, text](TextEditorWindow &e) {
            if (!text.isEmpty())
                retype(e.textBox(), text);
            save(&e, name);
            e.setClean(true);
            e.cancelButton()->click();
        });
    };
    {
        // Each window lives in its own block, so it is destroyed before the next one opens.
        TFElencoDescrizioni w;
        w.show();
        save(&w, "categorie");
        editorShot("nuova_categoria", "");
        w.categories()->newButton()->click();
        w.tabs()->setCurrentIndex(1);
        save(&w, "operazioni");
        editorShot("modifica_operazione", "");
        w.operations()->editButton()->click();
        // Ctrl+F comes first, as it brings up the search box that the next line types into.
        QTest::keyClick(w.operations()->grid(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.operations()->grid()->findBox(), "contanti");
        save(&w, "operazioni_cerca");
        w.close();
    }
    {
        TFElencoDescrizioni w(nullptr, true);
        w.show();
        save(&w, "operazioni_scelta");
        w.close();
    }
    {
        TFElencoBanche w;
        w.show();
        save(&w, "banche");
        editorShot("nuova_banca", "Banca Popolare dell'Emilia Romagna");
        w.banks()->newButton()->click();
        w.close();
    }
}

// Enter walks the focus from the text box to the cancel button, to the save button and back,
// without pressing either button. The window is therefore still open at the end, and F10 does the
// saving.
TEST_F(EditorFailureTest, EnterMovesOnAsTabDoes)
{
    openSession();
    TFElencoBanche window;
    window.show();
    onEditor([](TextEditorWindow &e) {
        QTest::keyClicks(e.textBox(), "Con Invio");
        QTest::keyClick(e.textBox(), Qt::Key_Return);
        EXPECT_EQ(e.focusWidget(), e.cancelButton());
        QTest::keyClick(e.cancelButton(), Qt::Key_Return);
        EXPECT_EQ(e.focusWidget(), e.saveButton());
        QTest::keyClick(e.saveButton(), Qt::Key_Return);
        EXPECT_EQ(e.focusWidget(), e.textBox());
        EXPECT_TRUE(e.isVisible());
        QTest::keyClick(e.textBox(), Qt::Key_F10);
    });
    window.banks()->newButton()->click();
    EXPECT_EQ(firstRow(archive(), "SELECT BANCA FROM TBANCHE"), QVariantList{"Con Invio"});
}
