/*
 * Drives the entry editor with simulated keys and clicks and checks what it leaves in the widgets,
 * in the entry value it edits and in the archive's rows. A typical test opens an editor, types,
 * leaves by F10, a button or Escape, then reads the recorded notices or errors and queries TPNOTA
 * with SQL. The fixture owns one editor at a time, so the lookup helpers work only after open()
 * and follow the latest editor. Rows that an editor should find are inserted before it is opened.
 * Tables of cases often share one archive within a test, so they count rows as differences or rely
 * on IDs rising by one per save.
 */
#include "forms/listpanel.h"
#include "journal/tfpnota.h"
#include "journalcore/journalstore.h"
#include "registries/tfelencobanche.h"
#include "registries/tfelencodescrizioni.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/recordingnavigator.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <ostream>

namespace {

using Answer = UserDialogs::CloseAnswer;

} // namespace

// The entry editor on a real archive: it edits an entry as a value, and the journal
// is written only by a save that passes its checks.
class EntryEditorTest : public ArchiveFixture
{
protected:
    // The base fixture has to be set up first, because the session is opened on top of it.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
    void TearDown() override
    {
        m_editor.reset(); // before the data module whose view it edits
        ArchiveFixture::TearDown();
    }

    // Without an argument this opens a new entry; tests that edit an existing one pass what
    // JournalStore loaded. The returned pointer is borrowed: the next open() or TearDown()
    // destroys the editor behind it.
    TFPNota *open(const JournalEntry &entry = JournalEntry())
    {
        // Destroys the previous editor before the next one is built. The assignment below would
        // otherwise construct the new editor while the old one was still alive.
        m_editor.reset();
        m_editor = std::make_unique<TFPNota>(entry);
        // The window must really be active, because QApplication::focusWidget(), which many tests
        // compare against, reports only the focus of the active window.
        EXPECT_TRUE(showActive(m_editor.get()));
        return m_editor.get();
    }

    // Looks the widget up by object name in the current editor on each call, so the same name
    // reaches the new widgets after another open(). It dereferences m_editor and therefore needs
    // an open editor.
    template <class T> T *box(const char *name) const { return ::child<T>(*m_editor, name); }
    QLineEdit *edit(const char *name) const { return box<QLineEdit>(name); }
    QComboBox *combo(const char *name) const { return box<QComboBox>(name); }
    QPlainTextEdit *operation() const { return box<QPlainTextEdit>("EOperazione"); }

    int committedEntries() const
    {
        return firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt();
    }
    // Tests address the result by position: 0 description, 1 counterpart, 2 category, 3 cash in, 4
    // cash out, 5 off-cash, 6 bank in, 7 bank out, 8 bank, 9 type. Inserting a column anywhere but
    // at the end shifts those indexes.
    QVariantList committedEntry(int id) const
    {
        return firstRow(archive(),
                        "SELECT DESCRIZIONE, CONTROPARTE, GRUPPO, CASSAAVERE, CASSADARE, "
                        "FUORICASSA, BANCAAVERE, BANCADARE, BANCA, TIPO FROM TPNOTA WHERE ID = ?",
                        {id});
    }
    // Gives an empty string when nothing was reported, so a case table can write "" for "no notice
    // expected".
    QString lastNotice() const
    {
        return user->notices.isEmpty() ? QString() : user->notices.last();
    }

    // The editor object outlives its window being closed, which is why tests can still call
    // saved() and isVisible() after a save.
    std::unique_ptr<TFPNota> m_editor;
};

TEST_F(EntryEditorTest, NewEntryStartsOnTodayWithZeroAmountsAndThePredefinedCategory)
{
    TFPNota *e = open();
    EXPECT_EQ(e->windowTitle(), "Scrittura Contabile");
    EXPECT_EQ(box<DateBox>("DBDate")->date(), QDate::currentDate());
    EXPECT_EQ(combo("CBGruppi")->currentText(), "Varie");
    // The index is checked besides the text because an editable combo box can show a text that is
    // not its current item.
    EXPECT_EQ(combo("CBGruppi")->currentIndex(), combo("CBGruppi")->findText("Varie"));
    EXPECT_EQ(QApplication::focusWidget(), operation());
    EXPECT_TRUE(e->isNewEntry());
    EXPECT_EQ(e->edited().id, 0);
    EXPECT_TRUE(e->edited().type.isEmpty());
    EXPECT_EQ(operation()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The member pointer ties each box to its field of the entry, so one loop can check both the
    // widget and the edited value. The two incoming amounts share green, the two outgoing ones
    // red, and off-cash has its own orange.
    const struct
    {
        const char *name;
        Money JournalEntry::*field;
        QColor colour;
    } amounts[] = {{"EImporto", &JournalEntry::cashIn, QColor(0x00, 0x80, 0x00)},
                   {"EUscitaCassa", &JournalEntry::cashOut, QColor(0xc8, 0x00, 0x00)},
                   {"EFuoriCassa", &JournalEntry::offCash, QColor(0xe6, 0x73, 0x00)},
                   {"EEntrataBanca", &JournalEntry::bankIn, QColor(0x00, 0x80, 0x00)},
                   {"EUsciteBanca", &JournalEntry::bankOut, QColor(0xc8, 0x00, 0x00)}};
    for (const auto &a : amounts) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(edit(a.name)->text(), "0");
        EXPECT_EQ(edit(a.name)->maxLength(), 10);
        EXPECT_EQ(edit(a.name)->palette().color(QPalette::Text), a.colour);
        EXPECT_TRUE((e->edited().*a.field).isZero());
    }
    // Filling in today's date, the category and the zeros must not count as a change by the user.
    EXPECT_TRUE(e->isClean());
}

TEST_F(EntryEditorTest, EnterMovesOnLikeTabExceptInTheOperationBox)
{
    open();
    const char *const chain[] = {"DBDate", "CBInt", "CBGruppi"};
    // Each step pairs a box with its successor, so three names give two moves: DBDate to CBInt,
    // then CBInt to CBGruppi.
    for (int i = 0; i + 1 < 3; ++i) {
        QWidget *from = m_editor->findChild<QWidget *>(chain[i]);
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), chain[i + 1]) << chain[i];
    }
    const char *const amounts[] = {"EImporto",      "EUscitaCassa", "EFuoriCassa",
                                   "EEntrataBanca", "EUsciteBanca", "CBBanca"};
    // These moves use Key_Enter, the keypad key, where the loop above used Key_Return; both must
    // move on. CBBanca is only a target here, since edit() finds line edits and CBBanca is a combo
    // box; its own move is checked below.
    for (int i = 0; i + 1 < 6; ++i) {
        edit(amounts[i])->setFocus();
        QTest::keyClick(edit(amounts[i]), Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), amounts[i + 1]) << amounts[i];
    }
    combo("CBBanca")->setFocus();
    QTest::keyClick(combo("CBBanca"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "BSalva");

    // Here Return belongs to the text: it adds a line break, the focus stays, and the edited value
    // holds both lines joined by "\n".
    operation()->setFocus();
    typeText(operation(), "Riga uno");
    QTest::keyClick(operation(), Qt::Key_Return);
    typeText(operation(), "Riga due");
    EXPECT_EQ(QApplication::focusWidget(), operation());
    EXPECT_EQ(m_editor->edited().operation, "Riga uno\nRiga due");
}

TEST_F(EntryEditorTest, SaveWithoutAnyAmountIsRefused)
{
    TFPNota *e = open();
    // Date and category already have valid defaults, so with an operation typed the missing amount
    // is the one reason left to refuse the save.
    typeText(operation(), "Incasso fattura 12");
    e->saveButton()->click();
    EXPECT_EQ(lastNotice(), "Attenzione Importo pari a € 0,00!");
    EXPECT_EQ(QApplication::focusWidget(), edit("EImporto"));
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(committedEntries(), 0);
}

// After the zero-amount message the amount box holds its 0 selected: typing replaces it.
TEST_F(EntryEditorTest, ZeroAmountMessageLeavesTheCashBoxReadyToBeRetyped)
{
    TFPNota *e = open();
    typeText(operation(), "Incasso");
    QTest::keyClick(e, Qt::Key_F10);
    ASSERT_EQ(lastNotice(), "Attenzione Importo pari a € 0,00!");
    ASSERT_EQ(QApplication::focusWidget(), edit("EImporto"));
    EXPECT_EQ(edit("EImporto")->selectedText(), "0");
    // The box is deliberately not cleared first. If the 0 were not selected, the digits would join
    // it and the text would not be exactly "53".
    typeText(edit("EImporto"), "53");
    EXPECT_EQ(edit("EImporto")->text(), "53");
    QTest::keyClick(e, Qt::Key_F10);
    EXPECT_FALSE(e->isVisible()) << lastNotice().toStdString();
    // The journal starts empty, so the first saved entry has ID 1; position 3 is CASSAAVERE, the
    // column of EImporto.
    EXPECT_EQ(committedEntry(1).value(3).toDouble(), 53.0);
}

// With both the category and the operation missing the category is named first,
// and the focus goes there.
TEST_F(EntryEditorTest, MissingCategoryIsNamedBeforeMissingOperation)
{
    TFPNota *e = open();
    typeText(edit("EImporto"), "5");
    combo("CBGruppi")->setFocus();
    clearBox(combo("CBGruppi"));
    // These two conditions make the test meaningful: a missing date would be reported before the
    // category, and a filled operation would leave only one check to fail.
    ASSERT_TRUE(box<DateBox>("DBDate")->hasDate());
    ASSERT_TRUE(operation()->toPlainText().isEmpty());
    QTest::keyClick(e, Qt::Key_F10);
    // Comparing the whole list also proves that the save stopped at the first failing check and
    // did not go on to name the operation.
    EXPECT_EQ(user->notices, QStringList{"Il campo Categoria è obbligatorio!"});
    EXPECT_EQ(QApplication::focusWidget(), combo("CBGruppi"));
    e->cancelButton()->click();
}

// The name boxes offer the names that hold what was typed in a list, and take one
// only when the user picks it: Tab and Enter keep the typed text, even a text that
// differs from a name only in letter case. The first Enter moves on.
TEST_F(EntryEditorTest, NameBoxesOfferMatchesAndKeepWhatWasTyped)
{
    // Both names are in the archive before the first editor opens, so each editor of the loop can
    // offer them.
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Intesa')");
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (1, 'Rossi Mario S.r.l.')");
    // Keys go where the user's keyboard goes: to the list of matches while it is up.
    auto keyTarget = [](QComboBox *c) -> QWidget * {
        // QTest delivers a key to the widget it is handed, whatever has the focus, so the test has
        // to choose the target itself.
        QWidget *list = c->completer()->popup();
        return list->isVisible() ? list : static_cast<QWidget *>(c->lineEdit());
    };
    // "bancar" matches inside "Spese bancarie", so matching is not limited to the start of a name.
    // A pick leaves the focus in the box because the list consumes the Return, while an unpicked
    // Tab or Return goes to the next input. "spese bancarie" must stay in lower case although the
    // stored name starts with a capital.
    const struct
    {
        const char *box;
        const char *typed;
        Qt::Key leave;    // Tab or Enter
        bool pick;        // Down then Enter in the list first
        const char *kept; // the box's text afterwards
        const char *next; // where the focus is then
        const char *column;
    } cases[] = {
        {"CBGruppi", "Spese", Qt::Key_Tab, false, "Spese", "LbButton4", "GRUPPO"},
        {"CBGruppi", "Spese", Qt::Key_Return, false, "Spese", "LbButton4", "GRUPPO"},
        {"CBGruppi", "spese bancarie", Qt::Key_Return, false, "spese bancarie", "LbButton4",
         "GRUPPO"},
        {"CBGruppi", "bancar", Qt::Key_Return, true, "Spese bancarie", "CBGruppi", "GRUPPO"},
        {"CBInt", "Rossi", Qt::Key_Tab, false, "Rossi", "CBGruppi", "CONTROPARTE"},
        {"CBInt", "Rossi", Qt::Key_Return, false, "Rossi", "CBGruppi", "CONTROPARTE"},
        {"CBInt", "mario", Qt::Key_Return, true, "Rossi Mario S.r.l.", "CBInt", "CONTROPARTE"},
        {"CBBanca", "Banca", Qt::Key_Return, false, "Banca", "BSalva", "BANCA"},
        {"CBBanca", "Banca", Qt::Key_Tab, false, "Banca", "BSalva", "BANCA"},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed + (c.pick ? " picked" : ""));
        TFPNota *e = open();
        // Counts along with the archive: each case saves exactly one entry, so case n is expected
        // under ID n.
        ++id;
        typeText(operation(), "Movimento");
        typeText(edit("EImporto"), "5");
        QComboBox *name = combo(c.box);
        ASSERT_NE(name->completer(), nullptr);
        name->setFocus();
        // CBGruppi opens with "Varie" in it, which would otherwise mix with the typed text.
        clearBox(name);
        typeText(name->lineEdit(), QString::fromUtf8(c.typed));
        QAbstractItemView *list = name->completer()->popup();
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(name->currentText(), QString::fromUtf8(c.typed)); // nothing completed
        if (c.pick) {
            // Down moves onto the first match and Return takes it. Both go to the list itself,
            // since it holds the keyboard while it is up.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::keyClick(keyTarget(name), c.leave);
        }
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(name->currentText(), QString::fromUtf8(c.kept));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.next);
        QTest::keyClick(e, Qt::Key_F10);
        EXPECT_FALSE(e->isVisible()) << lastNotice().toStdString();
        // A column name cannot be a bound parameter, so it is put into the statement from the case
        // table; the ID is bound as usual.
        EXPECT_EQ(
            firstRow(
                archive(),
                QStringLiteral("SELECT %1 FROM TPNOTA WHERE ID = ?").arg(QLatin1String(c.column)),
                {id})
                .value(0)
                .toString(),
            QString::fromUtf8(c.kept));
    }
}

// Each failing check names its input and takes the focus there; earlier checks win.
TEST_F(EntryEditorTest, SaveChecksRunInOrderAndFocusTheFailingInput)
{
    // The cases follow the order of the checks: date, category, operation, amounts. "1,2,3"
    // consists of characters the box accepts, so it can be typed, and only the save finds that it
    // is no number.
    const struct
    {
        const char *clear; // input left empty (or spoiled)
        const char *typed; // typed into it instead, when not empty
        const char *message;
        const char *focus;
    } cases[] = {
        {"DBDate", "", "Attenzione, non è stata specificata la data dell'operazione!", "DBDate"},
        {"CBGruppi", "", "Il campo Categoria è obbligatorio!", "CBGruppi"},
        {"EOperazione", "", "Il campo Operazione è obbligatorio!", "EOperazione"},
        {"EUscitaCassa", "1,2,3", "Attenzione, l'importo \"1,2,3\" non è valido!", "EUscitaCassa"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clear);
        TFPNota *e = open();
        typeText(operation(), "Pagamento");
        // A valid amount in another box keeps the total from being zero, so each case fails on its
        // own spoiled input alone.
        typeText(edit("EImporto"), "5");
        QWidget *input = m_editor->findChild<QWidget *>(c.clear);
        input->setFocus();
        clearBox(input);
        typeText(input, c.typed);
        QTest::keyClick(e, Qt::Key_F10);
        EXPECT_EQ(lastNotice(), c.message);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        EXPECT_TRUE(e->isVisible());
        e->cancelButton()->click();
    }
    EXPECT_EQ(committedEntries(), 0);
}

// Follows typed texts into their columns: an empty counterpart becomes "Generica", "1234,5" is
// stored as 1234.5, the "." in "40.25" is taken as the decimal comma, and a leading "+" is
// dropped, so "+7" gives 7. The first case shows that an off-cash amount alone is enough to pass
// the zero-amount check.
TEST_F(EntryEditorTest, AcceptedEntriesAreCommittedAsTyped)
{
    const struct
    {
        const char *counterpart;
        const char *cashIn;
        const char *offCash;
        const char *bankOut;
        const char *storedCounterpart;
        double storedCashIn, storedOffCash, storedBankOut;
    } cases[] = {
        {"", "", "15", "", "Generica", 0, 15, 0},                            // only off-cash
        {"Rossi Srl", "1234,5", "", "40.25", "Rossi Srl", 1234.5, 0, 40.25}, // cash in, bank out
        {"", "+7", "", "", "Generica", 7, 0, 0},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cashIn);
        TFPNota *e = open();
        ++id;
        typeText(operation(), "Movimento");
        typeText(combo("CBInt"), c.counterpart);
        for (const auto &[name, text] :
             {std::pair{"EImporto", c.cashIn}, std::pair{"EFuoriCassa", c.offCash},
              std::pair{"EUsciteBanca", c.bankOut}}) {
            // An empty text means "leave the box alone": it keeps its initial 0 instead of being
            // cleared.
            if (*text) {
                edit(name)->setFocus();
                clearBox(edit(name));
                typeText(edit(name), text);
            }
        }
        e->saveButton()->click();
        EXPECT_FALSE(e->isVisible()) << lastNotice().toStdString();
        const QVariantList row = committedEntry(id);
        // Stops the test before the fixed positions below are read from a row that was not found.
        ASSERT_EQ(row.size(), 10);
        EXPECT_EQ(row[1].toString(), c.storedCounterpart);
        EXPECT_EQ(row[2].toString(), "Varie");
        EXPECT_EQ(row[3].toDouble(), c.storedCashIn); // exactly, not merely close
        EXPECT_EQ(row[5].toDouble(), c.storedOffCash);
        EXPECT_EQ(row[7].toDouble(), c.storedBankOut);
        EXPECT_EQ(row[4].toDouble(), 0.0);
        EXPECT_TRUE(row[8].isNull()); // no bank typed
        // An entry created in the editor has no type, and that is stored as NULL, just like the
        // missing bank.
        EXPECT_TRUE(row[9].isNull());
    }
    EXPECT_EQ(committedEntries(), 3);
    // Saving closes the editor without the question that leaving with unsaved changes brings up.
    EXPECT_TRUE(user->closePrompts.isEmpty());
}

// When the archive has no "Varie", the editor must not invent it: the box stays empty and the
// normal category check refuses the save until the user chooses one.
TEST_F(EntryEditorTest, MissingPredefinedCategoryLeavesTheBoxEmptyUntilOneIsChosen)
{
    exec(archive(), "DELETE FROM TDESCRIZIONI WHERE DESCRIZIONE = 'Varie'");
    TFPNota *e = open();
    EXPECT_EQ(combo("CBGruppi")->currentText(), "");
    EXPECT_TRUE(e->edited().category.isEmpty());
    typeText(operation(), "Bolletta");
    // Operation and amount are both valid, which leaves the category as the sole reason for the
    // refusal.
    typeText(edit("EUscitaCassa"), "80");
    e->saveButton()->click();
    EXPECT_EQ(lastNotice(), "Il campo Categoria è obbligatorio!");
    EXPECT_TRUE(e->isVisible());

    QComboBox *category = combo("CBGruppi");
    category->setFocus();
    // Nothing is selected yet, so Down moves to the first item of the list, which is "Acquisti"
    // here.
    QTest::keyClick(category, Qt::Key_Down); // the first category of the list
    EXPECT_EQ(category->currentText(), "Acquisti");
    e->saveButton()->click();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(committedEntry(1)[2].toString(), "Acquisti");
}

TEST_F(EntryEditorTest, AmountBoxesTakeOnlyDigitsCommaAndPlus)
{
    // A rejected key is skipped while the rest of the text goes on: "1e2" becomes 12, not 100, and
    // "-3" becomes 3. A "." turns into the comma, and the eleventh digit of "12345678901" is lost
    // to the limit of ten characters.
    const struct
    {
        const char *typed;
        const char *shown;
        double stored;
    } cases[] = {
        {"12.5", "12,5", 12.5}, {"-3", "3", 3},    {"1e2", "12", 12},
        {"2E", "2", 2},         {"a+b7", "+7", 7}, {"12345678901", "1234567890", 1234567890},
    };
    TFPNota *e = open();
    QLineEdit *cash = edit("EImporto");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        cash->setFocus();
        clearBox(cash);
        typeText(cash, c.typed);
        EXPECT_EQ(cash->text(), c.shown);
        // The entry value follows the typing; no save is needed to bring it up to date.
        EXPECT_EQ(e->edited().cashIn.toDouble(), c.stored);
    }
    // A click selects the amount from its start, nine characters long.
    QTest::mouseClick(cash, Qt::LeftButton, Qt::NoModifier, QPoint(cash->width() - 4, 5));
    EXPECT_EQ(cash->selectedText(), "123456789");
    // The box still holds "1234567890" from the last case. The 4 replaces the nine selected
    // characters and the final 0 remains, which gives "40".
    typeText(cash, "4");
    EXPECT_EQ(cash->text(), "40");
    EXPECT_FALSE(e->isClean());
}

TEST_F(EntryEditorTest, OperationTakesAtMost250Characters)
{
    open();
    // Types ten characters more than fit. The surplus must be missing from both the box and the
    // entry value.
    typeText(operation(), QString(260, QLatin1Char('x')));
    EXPECT_EQ(operation()->toPlainText().size(), 250);
    EXPECT_EQ(m_editor->edited().operation.size(), 250);
}

// The cancel button discards typed changes without a question, unlike Escape, which asks first.
TEST_F(EntryEditorTest, AnnullaLeavesWithoutAskingAndWritesNothing)
{
    TFPNota *e = open();
    typeText(operation(), "Da non salvare");
    typeText(edit("EFuoriCassa"), "9");
    box<QPushButton>("BAnnulla")->click();
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(user->closePrompts.isEmpty());
    EXPECT_EQ(committedEntries(), 0);
    // An ID of 0 in saved() means that this editor has stored nothing.
    EXPECT_EQ(e->saved().id, 0);
}

// Escape on a changed entry asks once and the answer decides: Annulla stays, No closes without
// writing, Si runs the ordinary save. With Si and an empty operation the save is refused by its
// check, so the editor stays open and nothing is written.
TEST_F(EntryEditorTest, EscapeAfterTypingAsksAndFollowsTheAnswer)
{
    const struct
    {
        Answer answer;
        const char *operationText;
        bool staysOpen;
        int saved;
        const char *notice;
    } cases[] = {
        {Answer::Annulla, "Affitto", true, 0, ""},
        {Answer::No, "Affitto", false, 0, ""},
        {Answer::Si, "", true, 0, "Il campo Operazione è obbligatorio!"},
        {Answer::Si, "Affitto", false, 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operationText);
        user->closePrompts.clear();
        user->notices.clear();
        // The archive keeps the entries of earlier cases, so each case is judged by the difference
        // in the count.
        const int before = committedEntries();
        TFPNota *e = open();
        typeText(operation(), c.operationText);
        // Typing an amount makes the entry changed even in the case with an empty operation; on a
        // clean editor the question would not be due.
        typeText(edit("EUscitaCassa"), "500");
        // The answer has to be queued first, because the question is asked and answered while the
        // Escape key is still being handled.
        user->closeAnswers.enqueue(c.answer);
        // The key goes to the input that has the focus, not to the window, so Escape must also
        // work from inside a box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(user->closePrompts, QStringList{"Salvare prima di uscire?"});
        EXPECT_EQ(e->isVisible(), c.staysOpen);
        EXPECT_EQ(committedEntries() - before, c.saved);
        EXPECT_EQ(lastNotice(), c.notice);
        if (e->isVisible())
            e->cancelButton()->click();
    }
}

// The row has a type that the editor does not show and no counterpart. The save keeps the "X",
// fills in "Generica" for the missing counterpart and updates row 4 instead of adding another.
TEST_F(EntryEditorTest, EditingKeepsTheTypeAndWritesTheChange)
{
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE, TIPO) "
                    "VALUES (4, '2024-05-02', 'Incasso', 'Incassi', 100, 'X')");
    // The row was inserted through archive(), so the journal's own transaction is ended here for
    // the load below not to depend on one begun before the insert.
    dm->TSTPNota->commit();
    TFPNota *e = open(*JournalStore(*dm).load(4));
    EXPECT_EQ(box<DateBox>("DBDate")->date(), QDate(2024, 5, 2));
    EXPECT_EQ(operation()->toPlainText(), "Incasso");
    EXPECT_EQ(combo("CBGruppi")->currentIndex(), combo("CBGruppi")->findText("Incassi"));
    EXPECT_EQ(edit("EImporto")->text(), "100");
    EXPECT_TRUE(e->isClean());
    QLineEdit *cash = edit("EImporto");
    cash->setFocus();
    clearBox(cash);
    typeText(cash, "99,9");
    QTest::keyClick(e, Qt::Key_F10);
    EXPECT_FALSE(e->isVisible()) << lastNotice().toStdString();
    const QVariantList row = committedEntry(4);
    EXPECT_EQ(row[3].toDouble(), 99.9);
    EXPECT_EQ(row[9].toString(), "X");
    EXPECT_EQ(row[1].toString(), "Generica");
    EXPECT_EQ(committedEntries(), 1);
}

// The editor edits the entry it is given, whatever the journal view holds, and its
// save changes that entry alone, keeping what the editor does not show.
TEST_F(EntryEditorTest, EditorEditsTheEntryItIsGiven)
{
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE) VALUES "
                    "(4, '2024-05-02', 'Incasso', 'Incassi', 100)");
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE) VALUES "
                    "(5, '2024-05-03', 'Vendita', 'Incassi', 200)");
    dm->TSTPNota->commit();
    dm->TPNota->setSelection("ID > ?", {0});
    dm->TPNota->reopen();
    // Puts the journal view on entry 5 while the editor is given entry 4. An editor that read or
    // saved the view's current row would then change the wrong one.
    ASSERT_TRUE(dm->TPNota->locate("ID", 5));
    TFPNota *e = open(*JournalStore(*dm).load(4));
    EXPECT_FALSE(e->isNewEntry());
    EXPECT_EQ(operation()->toPlainText(), "Incasso");
    operation()->setFocus();
    // Moves the cursor behind the existing text, so that the typing extends it instead of landing
    // in front.
    operation()->moveCursor(QTextCursor::End);
    typeText(operation(), " di maggio");
    QTest::keyClick(e, Qt::Key_F10);
    ASSERT_FALSE(e->isVisible()) << lastNotice().toStdString();
    EXPECT_EQ(e->saved().id, 4);
    EXPECT_EQ(e->saved().operation, "Incasso di maggio");
    EXPECT_EQ(committedEntry(4).value(0).toString(), "Incasso di maggio");
    // The row the view stood on must keep its text, and the count below shows that no row was
    // added.
    EXPECT_EQ(committedEntry(5).value(0).toString(), "Vendita");
    EXPECT_EQ(committedEntries(), 2);
}

// A stored amount shows as the user would type it, so the box takes further typing.
TEST_F(EntryEditorTest, StoredAmountsShowWithACommaAndCanBeRetyped)
{
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE, CASSADARE, "
                    "FUORICASSA, BANCAAVERE, BANCADARE) VALUES "
                    "(7, '2024-05-02', 'Incasso', 'Incassi', 150.5, NULL, 1234.25, 0.1, 0)");
    dm->TSTPNota->commit();
    TFPNota *e = open(*JournalStore(*dm).load(7));
    // Traced for EImporto: 150.5 shows as "150,5", one Backspace leaves "150,", and typing "75"
    // gives "150,75", stored as 150.75. EUsciteBanca is left completely empty after the Backspace,
    // and an empty box saves as 0.
    const struct
    {
        const char *name;
        const char *shown;
        const char *typedAtEnd; // after one Backspace
        const char *after;
        const char *column;
        double stored;
    } cases[] = {{"EImporto", "150,5", "75", "150,75", "CASSAAVERE", 150.75},
                 {"EUscitaCassa", "0", "3,5", "3,5", "CASSADARE", 3.5}, // NULL counts as 0
                 {"EFuoriCassa", "1234,25", "", "1234,2", "FUORICASSA", 1234.2},
                 {"EEntrataBanca", "0,1", "2", "0,2", "BANCAAVERE", 0.2},
                 {"EUsciteBanca", "0", "", "", "BANCADARE", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit *box = edit(c.name);
        EXPECT_EQ(box->text(), c.shown);
        box->setFocus();
        // End drops any selection and puts the cursor behind the last character, so Backspace
        // removes exactly that one.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        typeText(box, c.typedAtEnd);
        EXPECT_EQ(box->text(), c.after);
    }
    // All five boxes are changed before the single save, so the loop below also shows that no
    // amount ended up in another's column.
    QTest::keyClick(e, Qt::Key_F10);
    ASSERT_FALSE(e->isVisible()) << lastNotice().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QVariant stored = firstRow(
            archive(),
            QStringLiteral("SELECT %1 FROM TPNOTA WHERE ID = 7").arg(QLatin1String(c.column)))[0];
        EXPECT_EQ(stored.toDouble(), c.stored);
    }
}

TEST_F(EntryEditorTest, TabVisitsTheInputsInTheirOrder)
{
    open();
    // The list ends with DBDate again because Tab must wrap around. EOperazione is part of the
    // chain, so Tab has to leave that box, although a plain text edit by default takes Tab as a
    // character.
    const QStringList order{"DBDate", "CBInt", "CBGruppi", "LbButton4", "EOperazione", "EImporto",
                            "EUscitaCassa", "EFuoriCassa", "EEntrataBanca", "EUsciteBanca",
                            "CBBanca", "BSalva", "BAnnulla", "LbButton1", "LbButton2", "LVAllegati",
                            // the list's other buttons wait for a document
                            "BAggiungiAllegato", "DBDate"};
    QWidget *w = m_editor->findChild<QWidget *>("DBDate");
    w->setFocus();
    QStringList visited{w->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        // Each Tab goes to whatever has the focus now, so one wrong step shows up in all later
        // names of the compared list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, order);
}

TEST_F(EntryEditorTest, CalendarPicksADayWithTheKeyboard)
{
    TFPNota *e = open();
    auto *date = box<DateBox>("DBDate");
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    QWidget *calendar = QApplication::focusWidget();
    // Both checks make sure the calendar really took the focus; otherwise the next keys would go
    // to the date box and test something else.
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(calendar, date);
    QTest::keyClick(calendar, Qt::Key_Right);
    QTest::keyClick(calendar, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(e->edited().date, QDate::currentDate().addDays(1));
    EXPECT_FALSE(e->isClean());
    // The Return that picks the day must end in the calendar and not reach the editor behind it.
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// An archive that refuses the row: its own text reaches the user, the editor stays
// open on the unsaved entry, and the corrected entry can still be saved.
TEST_F(EntryEditorTest, ArchiveRefusalKeepsTheEntryOpenAndUnsaved)
{
    exec(archive(), "CREATE EXCEPTION E_RIFIUTO 'Movimento rifiutato dall''archivio'");
    // The trigger refuses only the exact text "Rifiuta". Typing " no" after it is therefore enough
    // for the second save to pass.
    exec(archive(), "CREATE TRIGGER T_RIFIUTO FOR TPNOTA BEFORE INSERT AS BEGIN "
                    "IF (NEW.DESCRIZIONE = 'Rifiuta') THEN EXCEPTION E_RIFIUTO; END");
    TFPNota *e = open();
    typeText(operation(), "Rifiuta");
    typeText(edit("EUscitaCassa"), "12");
    QTest::keyClick(e, Qt::Key_F10);
    // A refusal by the archive arrives among the errors, whereas the editor's own failed checks
    // arrive among the notices.
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].contains("Movimento rifiutato dall'archivio"))
        << user->errors[0].toStdString();
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(e->isClean());
    // The failed save must not leave an ID behind: the entry still counts as new, so the next F10
    // has to insert it.
    EXPECT_EQ(e->saved().id, 0);
    EXPECT_EQ(committedEntries(), 0);

    operation()->setFocus();
    typeText(operation(), " no");
    QTest::keyClick(e, Qt::Key_F10);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(user->errors.size(), 1);
    // Uses the ID the editor reports, so the test does not depend on whether the refused attempt
    // used up a number.
    EXPECT_EQ(committedEntry(e->saved().id).value(0).toString(), "Rifiuta no");
    EXPECT_EQ(committedEntries(), 1);
}

// LbButton1 adds the text of the operation box to TOPERAZIONI unless exactly the same text is
// already there. Repeating "Caffe' al bar" adds nothing the second time, while "incasso fattura"
// is new because the stored one starts with a capital.
TEST_F(EntryEditorTest, MemorizzaOperazioneAddsOnlyANewExactText)
{
    const struct
    {
        const char *text;
        int added;
        const char *notice;
    } cases[] = {
        {"", 0, "Attenzione, il campo Operazione non può essere vuoto."},
        {"Incasso fattura", 0, ""}, // already an operation
        {"incasso fattura", 1, ""}, // letter case counts
        {"Caffe' al bar", 1, ""},
        {"Caffe' al bar", 0, ""},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        user->notices.clear();
        const int before = firstRow(archive(), "SELECT COUNT(*) FROM TOPERAZIONI")[0].toInt();
        operation()->setFocus();
        clearBox(operation());
        typeText(operation(), c.text);
        box<QToolButton>("LbButton1")->click();
        const int after = firstRow(archive(), "SELECT COUNT(*) FROM TOPERAZIONI")[0].toInt();
        EXPECT_EQ(after - before, c.added);
        EXPECT_EQ(lastNotice(), c.notice);
        EXPECT_EQ(operation()->toPlainText(), c.text);
        // The focus is expected back in the operation box only after the refusal of an empty text.
        if (*c.notice) {
            EXPECT_EQ(QApplication::focusWidget(), operation());
        }
    }
    EXPECT_EQ(
        firstRow(archive(), "SELECT ID FROM TOPERAZIONI WHERE OPERAZIONE = ?", {"Caffe' al bar"})[0]
            .toInt(),
        9);
    // Two of the cases add a row, so nine rows mean seven at the start. Reading them from the data
    // module shows that its own table, not just the archive, has the additions.
    EXPECT_EQ(dm->TOperazioni->rowCount(), 9);
}

// LbButton4 adds the typed category to TDESCRIZIONI. An empty box brings a notice, a category
// already in the list changes nothing, and a new one is added and becomes the selected item.
TEST_F(EntryEditorTest, MemorizzaCategoriaAddsANewCategoryAndSelectsIt)
{
    open();
    QComboBox *category = combo("CBGruppi");
    category->setFocus();
    clearBox(category);
    box<QPushButton>("LbButton4")->click();
    EXPECT_EQ(lastNotice(), "Attenzione, il campo Categoria non può essere vuoto.");
    EXPECT_EQ(QApplication::focusWidget(), category);

    const int before = firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI")[0].toInt();
    typeText(category, "Utenze"); // already there
    box<QPushButton>("LbButton4")->click();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI")[0].toInt(), before);

    clearBox(category);
    typeText(category, "Cancelleria");
    box<QPushButton>("LbButton4")->click();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI")[0].toInt(), before + 1);
    EXPECT_EQ(category->currentIndex(), category->findText("Cancelleria"));
    // findText() and currentIndex() both give -1 when there is no such item, so the equality above
    // would also hold for a missing category; this excludes that.
    EXPECT_GE(category->currentIndex(), 0);
    EXPECT_EQ(category->currentText(), "Cancelleria");
    EXPECT_EQ(m_editor->edited().category, "Cancelleria");
    // The one notice is that of the empty box; storing a new or an already known category reports
    // nothing.
    EXPECT_EQ(user->notices.size(), 1);
}

TEST_F(EntryEditorTest, ListButtonsReloadTheirListsAndAPickedOperationCounts)
{
    TFPNota *e = open();
    // Each list window stands in by what it leaves behind.
    RecordingNavigator navigator(
        [this, e](Screen screen, QWidget *parent, const QVariant &) -> QVariant {
            // Each list window must be opened with the editor as its parent.
            EXPECT_EQ(parent, e);
            if (screen == Screen::Banks)
                exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Etica')");
            else if (screen == Screen::Contacts)
                exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (1, 'Bianchi')");
            else if (screen == Screen::OperationPicker) // what the pick hands back
                return QStringLiteral("Prelievo contanti");
            // An empty value tells the editor that nothing was picked, which is all the bank and
            // contact lists return here.
            return {};
        });
    typeText(combo("CBBanca"), "Ban");
    box<QToolButton>("BSelBanca")->click();
    EXPECT_EQ(combo("CBBanca")->findText("Banca Etica"), 0);
    // The refilled list now holds a name that begins with "Ban", yet the typed text must not be
    // completed or replaced.
    EXPECT_EQ(combo("CBBanca")->currentText(), "Ban"); // the entry's value stays
    box<QToolButton>("BSelIntestatario")->click();
    EXPECT_EQ(combo("CBInt")->findText("Bianchi"), 0);

    // Typing the bank had already marked the entry as changed. Resetting the mark lets the check
    // below prove that the pick alone counts as a change.
    e->setClean(true);
    box<QToolButton>("LbButton2")->click();
    EXPECT_EQ(operation()->toPlainText(), "Prelievo contanti");
    EXPECT_FALSE(e->isClean());
    EXPECT_EQ(navigator.opened,
              (QList<Screen>{Screen::Banks, Screen::Contacts, Screen::OperationPicker}));
}

// Uses the real list windows. Clicking a button blocks in the window's exec(), so the code that
// operates the window is queued on a timer beforehand and runs inside exec()'s own event loop.
TEST_F(EntryEditorTest, ListWindowsOpenOverTheEditorAndAPickFillsTheOperation)
{
    TFPNota *e = open();
    // The windows the program's navigator builds for these screens.
    RecordingNavigator navigator([](Screen screen, QWidget *parent, const QVariant &) -> QVariant {
        if (screen == Screen::OperationPicker) {
            // In pick mode the window closes as accepted with the chosen text available from
            // picked(). Any other way of closing falls through to the empty result at the end.
            TFElencoDescrizioni operations(parent, true);
            if (operations.exec() == QDialog::Accepted)
                return operations.picked();
        } else if (screen == Screen::Banks) {
            TFElencoBanche banks(parent);
            banks.exec();
        }
        return {};
    });
    QString picked;
    QTimer::singleShot(0, qApp, [&picked] {
        auto *list = qobject_cast<TFElencoDescrizioni *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isPickMode());
        // Notes the operation of the current row before selecting it, so the test compares with
        // the actual pick instead of a fixed text.
        picked = list->operations()->view().value("OPERAZIONE").toString();
        list->BSelezionaClick();
    });
    box<QToolButton>("LbButton2")->click();
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_EQ(operation()->toPlainText(), picked);
    EXPECT_FALSE(e->isClean());

    // The editor is already open when this bank is added, so the name can reach CBBanca only by
    // the reload after the list window closes.
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'Banca Etica')");
    bool banksShown = false;
    QTimer::singleShot(0, qApp, [&banksShown] {
        auto *banks = qobject_cast<TFElencoBanche *>(QApplication::activeModalWidget());
        banksShown = banks != nullptr;
        // Closes whatever modal window is up, even an unexpected one, because the click below
        // returns only when exec() ends. The bank list is reloaded although the window was
        // rejected.
        if (QWidget *w = QApplication::activeModalWidget())
            static_cast<QDialog *>(w)->reject();
    });
    box<QToolButton>("BSelBanca")->click();
    EXPECT_TRUE(banksShown);
    EXPECT_EQ(combo("CBBanca")->findText("Banca Etica"), 0);
    EXPECT_TRUE(e->isVisible());
}

// Each amount box stores exactly the number typed or refuses it with its message: a
// text that ends in the decimal comma (a "." typed is the comma here) is no amount,
// never the whole part; ten characters hold a seven-digit amount with its cents.
TEST_F(EntryEditorTest, AmountBoxesStoreWhatWasTypedOrRefuseIt)
{
    const struct
    {
        const char *box;
        const char *field;
    } boxes[] = {{"EImporto", "CASSAAVERE"},
                 {"EUscitaCassa", "CASSADARE"},
                 {"EFuoriCassa", "FUORICASSA"},
                 {"EEntrataBanca", "BANCAAVERE"},
                 {"EUsciteBanca", "BANCADARE"}};
    // The comma in "1234," stays visible and makes the text invalid; it must not be saved as 1234.
    // "1234567,89" uses all ten characters that fit.
    const struct
    {
        const char *typed;
        const char *shown;
        double stored; // 0: refused
    } cases[] = {
        {"1234,", "1234,", 0}, {"1234.", "1234,", 0}, {"1234567,89", "1234567,89", 1234567.89}};
    for (const auto &b : boxes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(b.box) + " " + c.typed);
            user->notices.clear();
            TFPNota *e = open();
            typeText(operation(), "Movimento");
            QLineEdit *amount = edit(b.box);
            amount->setFocus();
            clearBox(amount);
            typeText(amount, QString::fromUtf8(c.typed));
            EXPECT_EQ(amount->text(), c.shown);
            // Taken afresh for each case, because the accepted amounts of earlier boxes have
            // already added entries.
            const int before = committedEntries();
            QTest::keyClick(e, Qt::Key_F10);
            if (c.stored == 0) {
                // The other amounts are all 0 here, yet the message names the unreadable text:
                // that check comes before the one for a zero total. The quoted text is the one
                // shown, so "1234." is reported as "1234,".
                EXPECT_EQ(user->notices,
                          QStringList{QStringLiteral("Attenzione, l'importo \"%1\" non è valido!")
                                          .arg(QString::fromUtf8(c.shown))});
                EXPECT_TRUE(e->isVisible());
                EXPECT_EQ(committedEntries(), before);
                // Marks the entry as unchanged before leaving, so that closing has nothing to ask
                // about.
                e->setClean(true);
                e->BAnnullaClick();
            } else {
                EXPECT_FALSE(e->isVisible()) << lastNotice().toStdString();
                // Sorting by descending ID puts the entry just saved in the first row.
                const QVariantList row =
                    firstRow(archive(), QStringLiteral("SELECT %1 FROM TPNOTA ORDER BY ID DESC")
                                            .arg(QLatin1String(b.field)));
                // 1234567.89 has no exact binary form, so this comparison allows a few units in
                // the last place.
                EXPECT_DOUBLE_EQ(row.value(0).toDouble(), c.stored);
            }
        }
    }
}

// A save step writes its own row in the entry's transaction, knowing the entry's new
// ID; a step that throws takes the entry back with it and leaves the editor open on
// what was typed, its message shown, for a later save to try again.
TEST_F(EntryEditorTest, SaveStepsStandOrFallWithTheEntry)
{
    exec(archive(), "CREATE TABLE TPASSI (MOVIMENTO INTEGER NOT NULL)");
    // Gives the journal one committed entry. It must survive both the failed and the repeated
    // save, and it makes any ID above 1 recognisable as that of the new entry.
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE) VALUES "
                    "(1, '2024-05-02', 'Incasso', 'Incassi', 100)");
    dm->TSTPNota->commit();
    // Returns the number of step rows and their highest entry ID, so {1, id} means exactly one row
    // that belongs to that entry.
    const auto steps = [this] {
        return firstRow(archive(), "SELECT COUNT(*), MAX(MOVIMENTO) FROM TPASSI");
    };
    const struct
    {
        const char *what;
        std::function<void()> fault; // thrown by the step after its row, when set
        const char *error;
    } cases[] = {
        {"refused", [] { throw DbError("La scadenza è già stata pagata."); },
         "La scadenza è già stata pagata."},
        {"another user's change",
         [] {
             throw RowConflictError(
                 "La scadenza è stata modificata da un altro utente: 03/05/2026 Affitto.",
                 RowConflictError::Kind::Changed);
         },
         "La scadenza è stata modificata da un altro utente: 03/05/2026 Affitto."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        user->errors.clear();
        TFPNota *e = open();
        // The step captures this copy by reference, so clearing it later switches the failure off
        // without registering another step.
        std::function<void()> fault = c.fault;
        QList<int> seen;
        e->addSaveStep([&](RecordWrite &write, const JournalEntry &stored) {
            seen << stored.id;
            // Writes through the entry's own transaction, and before the fault is thrown, so that
            // there really is a row to be taken back.
            Query::run(write.transaction(), "INSERT INTO TPASSI (MOVIMENTO) VALUES (?)",
                       {stored.id});
            if (fault)
                fault();
        });
        typeText(operation(), "Pagamento scadenza");
        edit("EUscitaCassa")->setFocus();
        clearBox(edit("EUscitaCassa"));
        typeText(edit("EUscitaCassa"), "80");
        QTest::keyClick(e, Qt::Key_F10);
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors[0].contains(c.error)) << user->errors[0].toStdString();
        EXPECT_TRUE(user->confirmations.isEmpty());
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->saved().id, 0);
        EXPECT_EQ(operation()->toPlainText(), "Pagamento scadenza");
        EXPECT_EQ(edit("EUscitaCassa")->text(), "80");
        // Only the entry inserted at the start remains, and TPASSI is empty: the rollback covers
        // both the new entry and the step's row.
        EXPECT_EQ(committedEntries(), 1);
        EXPECT_EQ(steps().value(0).toInt(), 0);

        fault = nullptr; // the cause is gone: the same save goes through
        QTest::keyClick(e, Qt::Key_F10);
        ASSERT_FALSE(e->isVisible()) << lastNotice().toStdString();
        const int id = e->saved().id;
        // The step ran once for each F10. Its first run already saw a new ID although that entry
        // was taken back; the second saw the ID that was finally stored.
        ASSERT_EQ(seen.size(), 2);
        EXPECT_GT(seen[0], 1);
        EXPECT_EQ(seen[1], id);
        EXPECT_EQ(committedEntry(id).value(0).toString(), "Pagamento scadenza");
        EXPECT_EQ(steps(), (QVariantList{1, id}));
        // Removes what the successful save left, because the next case again expects one entry and
        // no step rows after its failure.
        exec(archive(), "DELETE FROM TPASSI");
        exec(archive(), "DELETE FROM TPNOTA WHERE ID > 1");
        dm->TSTPNota->commit();
    }
}
