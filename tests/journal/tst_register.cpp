/*
 * Exercises the journal register window against a real archive: periods, filters, balances,
 * editing, deletion, keyboard use and layout. The fixture inserts entries straight into TPNOTA
 * over its own connection, commits the program's journal view so that its snapshot includes them,
 * and then opens the register. The tests act through keys, clicks and the entry editor, and
 * compare the row set and labels with what is committed in the archive. Handlers for windows and
 * answers to questions are queued before the action that calls for them.
 */
#include "contactscore/contactstore.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/vttotali.h"
#include "registerdriver.h"
#include "store/dberror.h"
#include "store/namelists.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/recordingnavigator.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/columnstrip.h"
#include "widgets/datebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// The index is that of the month box: 0 is the free period and 1 to 12 are the calendar months, so
// QDate::month() can be used as it is.
const char *const kMonths[] = {"<PERIODO>", "GENNAIO",  "FEBBRAIO", "MARZO",  "APRILE",
                               "MAGGIO",    "GIUGNO",   "LUGLIO",   "AGOSTO", "SETTEMBRE",
                               "OTTOBRE",   "NOVEMBRE", "DICEMBRE"};

// One journal entry as another program (or an earlier session) left it.
struct Entry
{
    int id;
    QDate date;
    QString operation;
    QString counterpart;
    QString category;
    QString bank;
    // The "in" amounts go to the AVERE columns and the "out" amounts to the DARE columns. Amounts
    // left out of the braces are 0: a list ending in 10 is cash in, one ending in 0, 0, 20 is bank
    // in.
    double cashIn = 0, cashOut = 0, bankIn = 0, bankOut = 0, offCash = 0;
};

QVariant text(const QString &s)
{
    // An empty text is stored as NULL, not as an empty string.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

// The journal register on a real archive, driven as the user drives it.
class RegisterTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // The session opens before any test adds its entries, which is why add() has to end the
        // journal's snapshot.
        openSession();
    }
    void TearDown() override
    {
        m_register.reset(); // before the data module whose views it reads
        ArchiveFixture::TearDown();
    }

    // Writes past the program's own views, with ids chosen by the caller, so the tests can name
    // entries by id. Call it before openRegister(), or the open window has no reason to read the
    // new rows.
    void add(const QList<Entry> &entries)
    {
        for (const Entry &e : entries)
            exec(archive(),
                 "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, GRUPPO, BANCA, "
                 "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {e.id, e.date, text(e.operation), text(e.counterpart), text(e.category),
                  text(e.bank), e.cashIn, e.cashOut, e.bankIn, e.bankOut, e.offCash});
        dm->TSTPNota->commit(); // the journal's snapshot now sees them
    }

    TFElencoPNota *openRegister()
    {
        // The old window is destroyed before the new one is built; the assignment alone would have
        // both alive for a moment.
        m_register.reset();
        m_register = std::make_unique<TFElencoPNota>();
        EXPECT_TRUE(showActive(m_register.get()));
        return m_register.get();
    }

    // The leading :: reaches the free function of the same name, which this member would otherwise
    // hide.
    template <class T> T *child(const char *name) const { return ::child<T>(*m_register, name); }
    QTableView *grid() const { return child<QTableView>("registerGrid"); }
    QComboBox *month() const { return child<QComboBox>("monthBox"); }
    QSpinBox *year() const { return child<QSpinBox>("yearBox"); }

    void choose(int monthIndex, int yearValue) { ::choose(*m_register, monthIndex, yearValue); }
    void typeDate(const char *box, const char *digits) { ::typeDate(*m_register, box, digits); }
    // A filter text, confirmed with Enter.
    void typeFilter(QWidget *box, const QString &value)
    {
        box->setFocus();
        // Any earlier text is removed first, so an empty value clears the filter.
        clearBox(box);
        typeText(box, value);
        QTest::keyClick(box, Qt::Key_Return);
    }

    QStringList shownOperations() const
    {
        // Taken from the row set in display order, with the bare operation text and without the
        // counterpart that the grid adds.
        QStringList out;
        for (const VTTotali::Row &r : m_register->rowSet().rows())
            out << r.Operazione;
        return out;
    }
    QString labelText(const char *name) const { return child<QLabel>(name)->text(); }
    int committedEntries() const
    {
        // Read over the archive's own connection, so work the program has not committed is not
        // counted.
        return firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt();
    }
    void clickRow(int row)
    {
        QTableView *g = grid();
        // A row outside the viewport has no place to click, so it is scrolled into view first.
        // Callers that compare scroll positions must read the position after this call.
        g->scrollTo(g->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->visualRect(g->model()->index(row, 1)).center());
        ASSERT_EQ(m_register->currentRow(), row);
    }

    std::unique_ptr<TFElencoPNota> m_register;
};

TEST_F(RegisterTest, EmptyArchiveShowsTheCurrentMonthWithZeros)
{
    TFElencoPNota *r = openRegister();
    EXPECT_EQ(r->windowTitle(), "Elenco Movimenti");
    EXPECT_EQ(r->minimumSize(), QSize(830, 480));
    EXPECT_TRUE(r->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(r->monthText(), kMonths[today.month()]);
    EXPECT_EQ(r->yearText(), QString::number(today.year()));
    EXPECT_EQ(r->fromText(), QDate(today.year(), today.month(), 1).toString("dd/MM/yyyy"));
    EXPECT_EQ(r->toText(),
              QDate(today.year(), today.month(), today.daysInMonth()).toString("dd/MM/yyyy"));

    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 0");
    for (const QString &shown : {r->openingCashText(), r->openingBankText(),
                                 r->openingOffCashText(), r->totalBalanceText()})
        EXPECT_EQ(shown, "€ 0,00");
    // With no rows there is no current row, which is reported as -1.
    EXPECT_EQ(r->currentRow(), -1);

    EXPECT_TRUE(child<QRadioButton>("allButton")->isChecked());
    EXPECT_FALSE(child<QComboBox>("bankBox")->isEnabled());
    // "Generica" heads the list even though the archive holds no contact.
    EXPECT_EQ(child<QComboBox>("counterpartBox")->itemText(0), "Generica");
    QStringList months;
    for (int i = 0; i < month()->count(); ++i)
        months << month()->itemText(i);
    // The free period plus the twelve months.
    EXPECT_EQ(months.size(), 13);
    EXPECT_EQ(months.first(), "<PERIODO>");
    EXPECT_EQ(months.last(), "DICEMBRE");
    EXPECT_EQ(year()->minimum(), 2000);
    EXPECT_EQ(year()->maximum(), 2200);

    QStringList texts;
    for (const QLabel *l : r->findChildren<QLabel *>())
        texts << QString(l->text()).remove(QLatin1Char('&')); // as the user reads them
    for (const char *t :
         {"DATA", "OPERAZIONE", "Fuori Cassa", "CASSA", "BANCA", "SALDI", "Cassa", "Banca",
          "Riporti del periodo precedente :", "SALDO TOTALE :", "Mese :", "Anno :", "Controparte :",
          "Categoria :", "Dal :", "Al :", "Descrizione :", "CASSA  ENTRATE :", "BANCA  ENTRATE :"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t;
    // One caption belongs to the cash columns and one to the bank columns.
    EXPECT_EQ(texts.count("Entrate"), 2);
    EXPECT_EQ(texts.count("Uscite"), 2);

    // "&Modifica" and "&Elimina" on an empty list do nothing and ask nothing.
    EXPECT_FALSE(opensWindow([&] { child<QPushButton>("BModifica")->click(); }));
    EXPECT_FALSE(opensWindow([&] { child<QPushButton>("BElimina")->click(); }));
    EXPECT_TRUE(user->confirmations.isEmpty());
}

// Each heading is a label apart from the grid, so nothing but the layout keeps it aligned. The
// test compares edges in window coordinates, for headings over one column and over two.
TEST_F(RegisterTest, HeadingsStandOverTheirColumns)
{
    TFElencoPNota *r = openRegister();
    r->resize(1100, 640);
    // Lets the layout take in the new size before anything is measured.
    QCoreApplication::processEvents();
    QHeaderView *h = grid()->horizontalHeader();
    auto columnLeft = [&](int c) {
        // The header gives positions relative to the viewport; mapping them to the window makes
        // them comparable with the labels.
        return grid()->viewport()->mapTo(r, QPoint(h->sectionViewportPosition(c), 0)).x();
    };
    auto columnRight = [&](int c) { return columnLeft(c) + h->sectionSize(c); };
    const struct
    {
        // A heading spans the columns first to last: "CASSA" covers 3 and 4, the cash amounts,
        // while "Cassa" covers 7 alone, the cash balance. The search below is case-sensitive,
        // which keeps the two apart.
        const char *text;
        int first, last;
    } headings[] = {{"DATA", 0, 0},  {"OPERAZIONE", 1, 1}, {"Fuori Cassa", 2, 2}, {"CASSA", 3, 4},
                    {"BANCA", 5, 6}, {"SALDI", 7, 8},      {"Cassa", 7, 7},       {"Banca", 8, 8}};
    for (const auto &hd : headings) {
        SCOPED_TRACE(hd.text);
        QLabel *label = nullptr;
        for (QLabel *l : r->findChildren<QLabel *>())
            if (l->text() == QLatin1String(hd.text))
                label = l;
        ASSERT_NE(label, nullptr);
        const QRect g(label->mapTo(r, QPoint(0, 0)), label->size());
        EXPECT_EQ(g.left(), columnLeft(hd.first));
        // Left plus width is used because QRect::right() is one pixel less: left 10 and width 5
        // give 15 here, but right() gives 14.
        EXPECT_EQ(g.left() + g.width(), columnRight(hd.last));
        EXPECT_LE(label->heightForWidth(label->width()), label->height()); // not cut
    }
    EXPECT_GT(h->sectionSize(VTTotali::ColOperazioneControparte), 200); // takes the rest
}

// Covers February in a leap year and in a common one, a month of 30 days, and December, whose end
// is also the end of the year.
TEST_F(RegisterTest, MonthAndYearGiveTheMonthsDays)
{
    const struct
    {
        int month, year;
        const char *from, *to;
    } cases[] = {{2, 2008, "01/02/2008", "29/02/2008"},
                 {2, 2010, "01/02/2010", "28/02/2010"},
                 {4, 2010, "01/04/2010", "30/04/2010"},
                 {12, 2009, "01/12/2009", "31/12/2009"}};
    TFElencoPNota *r = openRegister();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        choose(c.month, c.year);
        EXPECT_EQ(r->fromText(), c.from);
        EXPECT_EQ(r->toText(), c.to);
        EXPECT_EQ(r->filter().periodStart, QDate::fromString(c.from, "dd/MM/yyyy"));
        EXPECT_EQ(r->filter().periodEnd, QDate::fromString(c.to, "dd/MM/yyyy"));
    }
    // The year takes its arrows only.
    year()->setFocus();
    typeText(year(), "1999");
    // The last case left 2009 in the box, and the typed digits must not have changed it.
    EXPECT_EQ(year()->value(), 2009);
}

TEST_F(RegisterTest, TypedDateTurnsTheMonthIntoAFreePeriod)
{
    add({{1, {2010, 3, 3}, "Primo", "", "Varie", "", 10},
         {2, {2010, 3, 10}, "Secondo", "", "Varie", "", 20},
         {3, {2010, 3, 25}, "Terzo", "", "Varie", "", 30}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    EXPECT_EQ(shownOperations(), (QStringList{"Primo", "Secondo", "Terzo"}));

    // Typing a start date moves the month box to the free period but leaves the end date where the
    // month had put it.
    typeDate("fromBox", "05032010");
    EXPECT_EQ(r->monthText(), "<PERIODO>");
    EXPECT_EQ(r->fromText(), "05/03/2010");
    EXPECT_EQ(r->toText(), "31/03/2010");
    EXPECT_EQ(shownOperations(), (QStringList{"Secondo", "Terzo"}));
    // The entry of 3 March now falls before the period, so its 10,00 moves from the rows into the
    // opening balance.
    EXPECT_EQ(r->openingCashText(), "€ 10,00");

    typeDate("toBox", "20032010");
    EXPECT_EQ(shownOperations(), QStringList{"Secondo"});

    // A date that does not exist is named, and changes nothing.
    typeDate("fromBox", "31022010");
    QTest::keyClick(child<DateBox>("fromBox"), Qt::Key_Return);
    // The comparison is with the whole list, so typing the date and pressing Enter may name the
    // error only once between them.
    EXPECT_EQ(user->notices, QStringList{"Attenzione, la data \"31/02/2010\" non è valida!"});
    // The filter still starts on the last valid date.
    EXPECT_EQ(r->filter().periodStart, QDate(2010, 3, 5));
    EXPECT_EQ(shownOperations(), QStringList{"Secondo"});

    choose(3, 2010); // back to the whole month
    EXPECT_EQ(r->fromText(), "01/03/2010");
    EXPECT_EQ(shownOperations().size(), 3);
}

TEST_F(RegisterTest, ScopeSelectsCashOrBankEntries)
{
    // "Omaggio" moves only off-cash money, and "Misto" takes cash in and pays from the bank, so
    // the first belongs to the cash scope and the second to both scopes.
    add({{1, {2010, 5, 3}, "Contanti", "", "Varie", "", 10},
         {2, {2010, 5, 4}, "Bonifico", "", "Varie", "", 0, 0, 20},
         {3, {2010, 5, 5}, "Omaggio", "", "Varie", "", 0, 0, 0, 0, 5},
         {4, {2010, 5, 6}, "Misto", "", "Varie", "", 3, 0, 0, 4}});
    const struct
    {
        const char *button;
        QStringList shown;
        bool bankBoxEnabled;
    } cases[] = {{"cashOnlyButton", {"Contanti", "Omaggio", "Misto"}, false},
                 {"bankOnlyButton", {"Bonifico", "Misto"}, true},
                 {"allButton", {"Contanti", "Bonifico", "Omaggio", "Misto"}, false}};
    openRegister();
    choose(5, 2010);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(child<QRadioButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(shownOperations(), c.shown);
        EXPECT_EQ(child<QComboBox>("bankBox")->isEnabled(), c.bankBoxEnabled);
    }
}

// The bank box is disabled outside the bank scope, but its text keeps filtering. The three entries
// tell the cases apart: one in the bank looked for, one in another bank, one without a bank.
TEST_F(RegisterTest, BankTextStillAppliesAfterTutti)
{
    add({{1, {2010, 6, 1}, "Accredito", "", "Varie", "UNICREDIT", 0, 0, 100},
         {2, {2010, 6, 2}, "Addebito", "", "Varie", "Intesa", 0, 0, 0, 30},
         {3, {2010, 6, 3}, "Cassa", "", "Varie", "", 5}});
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, 'UNICREDIT')");
    TFElencoPNota *r = openRegister();
    choose(6, 2010);
    QTest::mouseClick(child<QRadioButton>("bankOnlyButton"), Qt::LeftButton);
    QComboBox *bank = child<QComboBox>("bankBox");
    ASSERT_TRUE(bank->isEnabled());
    typeFilter(bank, "unicr"); // part of a name, in lower case
    EXPECT_EQ(shownOperations(), QStringList{"Accredito"});

    QTest::mouseClick(child<QRadioButton>("allButton"), Qt::LeftButton);
    EXPECT_FALSE(bank->isEnabled());
    EXPECT_EQ(bank->currentText(), "unicr");
    EXPECT_EQ(r->filter().bank, "unicr");
    EXPECT_EQ(shownOperations(), QStringList{"Accredito"});

    // Reading the lists again after the editor keeps the texts the user typed.
    typeFilter(child<QComboBox>("categoryBox"), "vari");
    // The editor is cancelled at once; opening and closing it is enough to make the register read
    // its lists again.
    onEditor<TFPNota>([](TFPNota &e) { e.BAnnullaClick(); });
    child<QPushButton>("BNuovo")->click();
    EXPECT_EQ(bank->currentText(), "unicr");
    EXPECT_EQ(child<QComboBox>("categoryBox")->currentText(), "vari");
    EXPECT_EQ(shownOperations(), (QStringList{"Accredito"}));
    // Clears the category, so that from here on only the bank text filters.
    typeFilter(child<QComboBox>("categoryBox"), "");

    // A bank picked from the list, then "Tutti": the same.
    QTest::mouseClick(child<QRadioButton>("bankOnlyButton"), Qt::LeftButton);
    typeFilter(bank, "");
    // With no bank text the bank scope shows both bank entries and leaves out the cash one.
    EXPECT_EQ(shownOperations(), (QStringList{"Accredito", "Addebito"}));
    // Only UNICREDIT is in the bank registry, so one step down from the empty text reaches it. The
    // choice applies without Enter.
    QTest::keyClick(bank, Qt::Key_Down);
    EXPECT_EQ(bank->currentText(), "UNICREDIT");
    EXPECT_EQ(shownOperations(), QStringList{"Accredito"});
    QTest::mouseClick(child<QRadioButton>("allButton"), Qt::LeftButton);
    EXPECT_EQ(bank->currentText(), "UNICREDIT");
    EXPECT_EQ(shownOperations(), QStringList{"Accredito"});
}

TEST_F(RegisterTest, NewEntryBecomesTheLastCurrentRowAndCountsAsGenerica)
{
    // Dated in the current month, the one the register opens on, so no period has to be chosen.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    add({{1, first, "Apertura", "Rossi", "Varie", "", 100},
         {2, first, "Fornitura", "Generica Srl", "Varie", "", 0, 30}});
    TFElencoPNota *r = openRegister();
    ASSERT_EQ(r->rowSet().size(), 2);

    onEditor<TFPNota>([](TFPNota &e) {
        typeText(e.findChild<QPlainTextEdit *>("EOperazione"), "Incasso del giorno");
        QLineEdit *cash = e.findChild<QLineEdit *>("EImporto");
        // Selecting first makes the typed amount replace what the box holds.
        cash->selectAll();
        typeText(cash, "50");
        e.saveButton()->click();
    });
    child<QPushButton>("BNuovo")->click();

    ASSERT_EQ(r->rowSet().size(), 3);
    EXPECT_EQ(r->currentRow(), 2);
    const VTTotali::Row &added = r->rowSet().row(2);
    EXPECT_EQ(added.Operazione, "Incasso del giorno");
    // No counterpart was typed, and the row shows "Generica" in its place.
    EXPECT_EQ(added.OperazioneControparte, "Incasso del giorno - Generica");
    // The running cash balance: 100 - 30 + 50 = 120.
    EXPECT_EQ(added.SaldoCassa, 120.0);
    EXPECT_EQ(r->balances().closing.cash, 120.0);
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 3");
    EXPECT_EQ(committedEntries(), 3);

    typeFilter(child<QComboBox>("counterpartBox"), "Generica");
    // The filter matches part of a name, so "Generica Srl" is found along with the new entry,
    // while "Rossi" is left out.
    EXPECT_EQ(shownOperations(), (QStringList{"Fornitura", "Incasso del giorno"}));
}

TEST_F(RegisterTest, EditReturnsToTheSameRowAndScrollPosition)
{
    QList<Entry> entries;
    // Two entries a day: entries 1 and 2 fall on 1 January, 39 and 40 on the 20th. Forty rows are
    // meant to overflow the grid.
    for (int i = 1; i <= 40; ++i)
        entries.append({i, QDate(2010, 1, 1 + (i - 1) / 2), QStringLiteral("Voce %1").arg(i), "",
                        "Varie", "", double(i)});
    add(entries);
    TFElencoPNota *r = openRegister();
    choose(1, 2010);
    ASSERT_EQ(r->rowSet().size(), 40);
    QTableView *g = grid();
    // Without something to scroll, the comparison of positions further down would prove nothing.
    ASSERT_GT(g->verticalScrollBar()->maximum(), 0);
    g->scrollToTop();
    // Rows count from 0 and ids from 1, so row 5 is entry 6, "Voce 6".
    clickRow(5);
    const int scroll = g->verticalScrollBar()->value();
    // The position must be short of the end, so that a jump to the last row after saving would be
    // noticed.
    ASSERT_LT(scroll, g->verticalScrollBar()->maximum());

    onEditor<TFPNota>([](TFPNota &e) {
        EXPECT_EQ(e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText(), "Voce 6");
        QLineEdit *cash = e.findChild<QLineEdit *>("EImporto");
        cash->selectAll();
        typeText(cash, "777");
        e.saveButton()->click();
    });
    QTest::keyClick(g, Qt::Key_Return);

    EXPECT_EQ(r->currentRow(), 5);
    EXPECT_EQ(g->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(r->rowSet().row(5).AvereC, 777.0);
    EXPECT_EQ(firstRow(archive(), "SELECT CASSAAVERE FROM TPNOTA WHERE ID = 6")[0].toDouble(),
              777.0);
}

// A filter text typed and left by a short-cut applies after the editor, never under
// it: the editor keeps the entry it opened on.
TEST_F(RegisterTest, FilterTextLeftForTheEditorAppliesWhenItCloses)
{
    // The current row is "Luce", which the typed "a" does not match. If the filter applied before
    // the editor opened, Alt+M would find "Luce" gone and edit another entry. The two cases are an
    // existing entry and a new one.
    const struct
    {
        Qt::Key shortcut;              // Alt + the button's letter
        const char *expectedOperation; // what the editor opens on
        QStringList shownAfter;
        QStringList journalAfter; // ID, DESCRIZIONE, CASSADARE
    } cases[] = {
        {Qt::Key_M, "Luce", {"Affitto", "Acqua"}, {"1 Affitto 500", "2 Luce 81", "3 Acqua 30"}},
        {Qt::Key_N,
         "",
         {"Affitto", "Acqua", "Gas acqua"},
         {"1 Affitto 500", "2 Luce 80", "3 Acqua 30", "4 Gas acqua 81"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expectedOperation);
        exec(archive(), "DELETE FROM TPNOTA");
        // The program's snapshot has to see the deletion before the same three ids are inserted
        // again for the next case.
        dm->TSTPNota->commit();
        add({{1, {2010, 3, 1}, "Affitto", "", "Affitti", "", 0, 500},
             {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80},
             {3, {2010, 3, 3}, "Acqua", "", "Utenze", "", 0, 30}});
        TFElencoPNota *r = openRegister();
        choose(3, 2010);
        // Makes "Luce" the current row, the one Alt+M has to open.
        clickRow(1);
        QLineEdit *filter = child<QLineEdit>("operationBox");
        filter->setFocus();
        typeText(filter, "a"); // no Enter: the short-cut keeps the focus in the box

        bool done = false;
        // The handler refers to c and done by reference, so this round of the loop must not end
        // before it has run; the wait after the shortcut sees to that.
        onEditor<TFPNota>([&c, &done](TFPNota &e) {
            // The register's boxes lose the focus when the editor becomes active; let
            // the window system's part of that arrive before the user acts.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
            QTest::qWait(100);
            auto *operation = e.findChild<QPlainTextEdit *>("EOperazione");
            EXPECT_EQ(operation->toPlainText(), QString::fromUtf8(c.expectedOperation));
            // An empty operation means a new entry. It is dated 4 March 2010 to fall in the period
            // shown, and its text contains "a" so that the filter keeps it.
            if (operation->toPlainText().isEmpty()) {
                typeText(operation, "Gas acqua");
                auto *date = e.findChild<DateBox *>("DBDate");
                date->setFocus();
                date->selectAll();
                typeText(date, "04032010");
            }
            QLineEdit *cashOut = e.findChild<QLineEdit *>("EUscitaCassa");
            cashOut->setFocus();
            cashOut->selectAll();
            typeText(cashOut, "81");
            e.saveButton()->click();
            done = true;
        });
        // A mnemonic clicks its button a moment later, so the editor may not have opened yet when
        // this returns.
        QTest::keyClick(filter, c.shortcut, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));

        QStringList journal;
        for (const QVariantList &row :
             rows(archive(), "SELECT ID, DESCRIZIONE, CASSADARE FROM TPNOTA ORDER BY ID"))
            journal << QStringLiteral("%1 %2 %3")
                           .arg(row[0].toInt())
                           .arg(row[1].toString())
                           .arg(row[2].toDouble());
        // The 81 must have landed on the entry the editor opened on: on entry 2 in the first case,
        // on the new entry 4 in the second, with entry 2 still at 80.
        EXPECT_EQ(journal, c.journalAfter);
        // Now that the editor has closed, the text left in the box is in force.
        EXPECT_EQ(r->filter().operation, "a");
        EXPECT_EQ(shownOperations(), c.shownAfter);
    }
}

// Back from any window opened from the register, its lists offer what the registries
// hold now; a text typed in a list box stays. Each list is read once, and again only
// after its registry changed.
TEST_F(RegisterTest, ListsAreReadAgainWhenTheRegisterIsActiveAgain)
{
    TFElencoPNota *r = openRegister();
    QComboBox *counterpart = child<QComboBox>("counterpartBox");
    typeFilter(counterpart, "Ross");
    // Number of reads so far of the banks, the contacts and the categories, in that order.
    const auto reads = [this] {
        QList<int> out;
        for (NameLists::List l :
             {NameLists::List::Banks, NameLists::List::Contacts, NameLists::List::Categories})
            out << dm->Names->readCount(l);
        return out;
    };
    const QList<int> first = reads();
    // Opening the register read each list once, and filtering by counterpart caused no further
    // read.
    EXPECT_EQ(first, (QList<int>{1, 1, 1}));
    // A window of the register's, in which the registries change through their
    // writers; the first time nothing changes.
    bool change = false;
    // Takes the place of the program's navigator: it opens a plain dialog where the statistics
    // would appear, and records the request.
    RecordingNavigator navigator([&](Screen, QWidget *parent, const QVariant &) {
        QDialog window(parent);
        // The timer fires inside the dialog's own event loop, so the registries change while the
        // register is inactive; the dialog then closes itself.
        QTimer::singleShot(0, &window, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            if (change) {
                Contact rossi;
                rossi.name = "Rossi Srl";
                ContactStore(*dm).save(rossi);
                for (const auto &[view, column, name] :
                     {std::tuple{dm->TBanche, "BANCA", "Banca Etica"},
                      std::tuple{dm->TDescrizioni, "DESCRIZIONE", "Zuppe"}}) {
                    // Each registry has a guard of its own, committed before the next one is
                    // begun. The same id 99 can serve twice because the two views are of different
                    // tables.
                    WriteGuard write(*view);
                    view->append();
                    view->setValue("ID", 99);
                    view->setValue(QLatin1String(column), QString::fromUtf8(name));
                    view->post();
                    write.commit();
                }
            }
            window.accept();
        });
        window.exec();
    });
    child<QPushButton>("BRiepilogo")->click();
    r->activateWindow(); // as the window manager does when the window closes
    EXPECT_TRUE(QTest::qWaitForWindowActive(r));
    QCoreApplication::processEvents(); // the lists taken again, from what was kept
    // The register became active again, but with no registry changed the counts must not move.
    EXPECT_EQ(reads(), first);

    change = true;
    child<QPushButton>("BRiepilogo")->click();
    // Both clicks went through the navigator, the second with the registry changes in it.
    EXPECT_EQ(navigator.opened, (QList<Screen>{Screen::Statistics, Screen::Statistics}));
    r->activateWindow();

    QComboBox *bank = child<QComboBox>("bankBox");
    QComboBox *category = child<QComboBox>("categoryBox");
    // Activation arrives through the window system, hence the wait. The new bank is the only one
    // in the registry and so comes first.
    EXPECT_TRUE(QTest::qWaitFor([bank] { return bank->findText("Banca Etica") == 0; }, 5000));
    EXPECT_EQ(counterpart->itemText(0), "Generica");
    // "Generica" keeps its place at the head and the contacts follow it.
    EXPECT_EQ(counterpart->findText("Rossi Srl"), 1);
    EXPECT_EQ(category->findText("Zuppe"), category->count() - 1);
    // The typed part of a name is not completed to the new "Rossi Srl", although that now matches
    // it.
    EXPECT_EQ(counterpart->currentText(), "Ross");
    EXPECT_EQ(r->filter().counterpart, "Ross");
    // One more read for each list, not one for every activation.
    EXPECT_EQ(reads(), (QList<int>{2, 2, 2}));
}

// The register's steps reach every editor it opens and its deletion: a step that
// refuses keeps the entry as it was, with the editor open on what was typed, or the
// row where it was; without the refusal both go through.
TEST_F(RegisterTest, RegisterStepsGuardEverySaveAndDeletion)
{
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    add({{1, first, "Affitto", "", "Varie", "", 0, 500}});
    TFElencoPNota *r = openRegister();
    ASSERT_EQ(r->rowSet().size(), 1);
    const QString refusal = QStringLiteral("Il movimento è riconciliato con l'estratto conto.");
    bool refuse = true;
    QList<int> saved, deleted;
    // Builds a step that throws while refuse is set and otherwise notes the entry's id. Everything
    // is held by reference, so refuse can be switched between attempts, and the lists must outlive
    // every save and deletion made through the register.
    const auto guard = [&](QList<int> &seen) {
        return [&](RecordWrite &, const JournalEntry &entry) {
            if (refuse)
                throw DbError(refusal);
            // Reached only when the step does not refuse, so a single id in the list means one
            // attempt that went through.
            seen << entry.id;
        };
    };
    r->journalRegister().addSaveStep(guard(saved));
    r->journalRegister().addDeleteStep(guard(deleted));

    onEditor<TFPNota>([&](TFPNota &e) {
        auto *text = e.findChild<QPlainTextEdit *>("EOperazione");
        text->selectAll();
        typeText(text, "Affitto corretto");
        QTest::keyClick(&e, Qt::Key_F10);
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors[0].contains(refusal)) << user->errors[0].toStdString();
        // The refused save leaves the editor open with the typed text, so the same save can be
        // tried again.
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(text->toPlainText(), "Affitto corretto");
        // With the refusal lifted, the second F10 saves what is still in the editor.
        refuse = false;
        QTest::keyClick(&e, Qt::Key_F10);
    });
    child<QPushButton>("BModifica")->click();
    EXPECT_EQ(saved, QList<int>{1});
    EXPECT_EQ(r->rowSet().row(0).Operazione, "Affitto corretto");

    refuse = true;
    user->errors.clear();
    // One yes for each attempt: the question comes before the step, so the refused deletion uses
    // up an answer too.
    user->confirmAnswers << true << true;
    QTest::mouseClick(child<QPushButton>("BElimina"), Qt::LeftButton); // as the user clicks
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].contains(refusal)) << user->errors[0].toStdString();
    EXPECT_EQ(r->rowSet().size(), 1);
    // The refused deletion must leave the entry in the archive as well as on the screen.
    EXPECT_EQ(committedEntries(), 1);
    refuse = false;
    child<QPushButton>("BElimina")->click();
    EXPECT_EQ(deleted, QList<int>{1});
    EXPECT_EQ(r->rowSet().size(), 0);
    EXPECT_EQ(committedEntries(), 0);
}

// Entries 1 and 2 are alike in everything but the id, so a deletion by content would take the
// wrong one or both.
TEST_F(RegisterTest, DeleteAsksWithTheOperationAndRemovesExactlyThatEntry)
{
    add({{1, {2010, 3, 1}, "Affitto marzo", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 1}, "Affitto marzo", "", "Affitti", "", 0, 500},
         {3, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    clickRow(1);
    // The first answer refuses and must change nothing; the second confirms.
    user->confirmAnswers << false << true;

    child<QPushButton>("BElimina")->click();
    EXPECT_EQ(user->confirmations, QStringList{"Eliminare \"Affitto marzo\" ?"});
    EXPECT_EQ(committedEntries(), 3);
    EXPECT_EQ(r->rowSet().size(), 3);

    child<QPushButton>("BElimina")->click();
    EXPECT_EQ(user->confirmations.size(), 2);
    QList<int> left;
    for (const QVariantList &row : rows(archive(), "SELECT ID FROM TPNOTA ORDER BY ID"))
        left << row[0].toInt();
    // Row 1 held entry 2, and its twin on row 0 stays.
    EXPECT_EQ(left, (QList<int>{1, 3}));
    EXPECT_EQ(r->rowSet().size(), 2);
    // What remains is 500 + 80 paid out of cash.
    EXPECT_EQ(r->balances().closing.cash, -580.0);
}

// Tab, Shift+Tab and Ctrl+Tab leave the grid; each Alt letter of a filter caption
// takes the focus to its box, and no two controls of the window share a letter but
// the two buttons whose captions have always shared "E".
TEST_F(RegisterTest, KeysLeaveTheGridAndAltLettersReachTheFilters)
{
    add({{1, {2010, 3, 1}, "Affitto", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the backward steps use that
    // key.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> tabs[] = {
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Backtab, Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto &[key, modifiers] : tabs) {
        // Brings the focus back to the grid, with row 1 current, before each key.
        clickRow(1);
        ASSERT_EQ(r->focusWidget(), grid());
        QTest::keyClick(grid(), key, modifiers);
        EXPECT_NE(r->focusWidget(), grid())
            << QKeySequence(key | modifiers).toString().toStdString();
        EXPECT_EQ(r->currentRow(), 1) << "the grid's row stays";
    }

    // Captions collected by their shortcut, so that a letter used twice shows up as a list of two.
    QMap<QString, QStringList> letters;
    const auto letterOf = [](const QString &caption) {
        // "&Elimina" gives "Alt+E"; a caption without a marked letter gives an empty text and is
        // left out below.
        return QKeySequence::mnemonic(caption).toString();
    };
    // Hidden buttons are passed over, since their letters cannot be pressed.
    for (QAbstractButton *b : r->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(r) && !letterOf(b->text()).isEmpty())
            letters[letterOf(b->text())] << b->text();
    // A label's letter moves the focus to its buddy, so labels without one do not count.
    for (QLabel *l : r->findChildren<QLabel *>())
        if (l->buddy() && !letterOf(l->text()).isEmpty())
            letters[letterOf(l->text())] << l->text();
    // take() also removes the one permitted pair, so the loop after it can require a single
    // caption for each remaining letter.
    EXPECT_EQ(letters.take(QStringLiteral("Alt+E")), (QStringList{"&Elimina", "&Esporta in XLS"}));
    for (auto it = letters.cbegin(); it != letters.cend(); ++it)
        EXPECT_EQ(it->size(), 1) << it.key().toStdString() << ": " << it->join(", ").toStdString();

    const std::pair<Qt::Key, const char *> boxes[] = {{Qt::Key_O, "yearBox"},
                                                      {Qt::Key_G, "categoryBox"},
                                                      {Qt::Key_D, "fromBox"},
                                                      {Qt::Key_A, "toBox"},
                                                      {Qt::Key_U, "allButton"}};
    for (const auto &[key, name] : boxes) {
        grid()->setFocus();
        QTest::keyClick(r, key, Qt::AltModifier);
        QWidget *box = child<QWidget>(name);
        // A composite box may pass the focus to the line edit inside it, so a descendant counts as
        // well.
        EXPECT_TRUE(r->focusWidget() == box || box->isAncestorOf(r->focusWidget())) << name;
    }
    // The month list is one Shift+Tab before the year; its arrows choose the month.
    QTest::keyClick(r, Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(r->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(r->focusWidget(), month());
    // One step up from March is February, and the period follows.
    QTest::keyClick(month(), Qt::Key_Up);
    EXPECT_EQ(r->fromText(), "01/02/2010");
    // "Solo &banca :" is chosen by its letter, and its bank box comes alive.
    QTest::keyClick(r, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return child<QRadioButton>("bankOnlyButton")->isChecked(); }));
    EXPECT_TRUE(child<QComboBox>("bankBox")->isEnabled());
}

// After a deletion the row that took its place is current (the last row when the last
// was deleted), whatever period is shown, so that "&Elimina" again deletes the next.
TEST_F(RegisterTest, DeleteLeavesTheNextRowCurrentForAnotherDelete)
{
    // The first three entries are in one month and the fourth in the year after, so it appears
    // only when the whole journal is shown.
    add({{1, {2010, 3, 1}, "Affitto", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80},
         {3, {2010, 3, 3}, "Gas", "", "Utenze", "", 0, 60},
         {4, {2011, 5, 4}, "Acqua", "", "Utenze", "", 0, 20}});
    TFElencoPNota *r = openRegister();
    struct Case
    {
        const char *shown;
        std::function<void()> show;
    };
    const Case periods[] = {{"a month", [&] { choose(3, 2010); }},
                            {"the whole journal", [&] {
                                 // Index 0 is the free period; the two typed dates then stretch it
                                 // beyond every entry.
                                 choose(0, 2010);
                                 typeDate("fromBox", "01012000");
                                 typeDate("toBox", "31122030");
                             }}};
    for (const Case &c : periods) {
        SCOPED_TRACE(c.shown);
        c.show();
        // Each round deletes twice, and the first deletion needs a row after it. March starts with
        // three rows; the whole journal then has two, "Luce" and "Acqua".
        ASSERT_GE(r->rowSet().size(), 2);
        clickRow(0);
        // Noted before the deletion, as this row then moves up to index 0.
        const QString next = r->rowSet().row(1).Operazione;
        user->confirmAnswers << true;
        QTest::keyClick(grid(), Qt::Key_Delete);
        ASSERT_EQ(r->currentRow(), 0) << "the row after the deleted one";
        EXPECT_EQ(r->rowSet().row(0).Operazione, next);
        // The row must be selected as well as current, so that the user sees which entry goes
        // next.
        EXPECT_TRUE(grid()->selectionModel()->isRowSelected(0, QModelIndex()));

        // The last row deleted: the one before it is the last and current.
        clickRow(r->rowSet().size() - 1);
        const int before = r->rowSet().size();
        user->confirmAnswers << true;
        child<QPushButton>("BElimina")->click();
        ASSERT_EQ(r->rowSet().size(), before - 1);
        // Rows count from 0, so after one deletion the last index is before - 2. In the second
        // round before is 1 and the result is -1: the list is empty.
        EXPECT_EQ(r->currentRow(), before - 2);
    }
    // Two deletions in each of the two periods, one question for each.
    EXPECT_EQ(user->confirmations.size(), 4);
    EXPECT_EQ(committedEntries(), 0);
}

// Lower-case "caffè" must match "CAFFÈ", accent included, both in the rows shown and in the
// earlier entries that make up the opening balance.
TEST_F(RegisterTest, AccentedTextFindsCapitalsInRowsAndOpenings)
{
    add({{1, {2010, 2, 10}, "CAFFÈ BAR", "", "Varie", "", 0, 2},
         {2, {2010, 2, 11}, "Pane", "", "Varie", "", 0, 3},
         {3, {2010, 3, 4}, "CAFFÈ NERO", "", "Varie", "", 0, 1.5},
         {4, {2010, 3, 5}, "Latte", "", "Varie", "", 0, 1}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    // Without a text filter both February entries count: -2 - 3 = -5.
    EXPECT_EQ(r->openingCashText(), "-€ 5,00");
    typeFilter(child<QLineEdit>("operationBox"), QStringLiteral("caffè"));
    EXPECT_EQ(shownOperations(), QStringList{"CAFFÈ NERO"});
    // The filter leaves only "CAFFÈ BAR" in the opening. With the 1,50 of "CAFFÈ NERO" the closing
    // is -2 - 1,50 = -3,50.
    EXPECT_EQ(r->openingCashText(), "-€ 2,00");
    EXPECT_EQ(r->balances().closing.cash, -3.5);
    EXPECT_EQ(r->totalBalanceText(), "-€ 3,50");
}

TEST_F(RegisterTest, TotalsAndOpeningsOverSeveralMonths)
{
    add({{1, {2010, 1, 5}, "Incasso", "", "Incassi", "", 1000, 0, 0, 0, 10},
         {2, {2010, 1, 20}, "Bonifico", "", "Incassi", "Banca A", 0, 0, 500},
         {3, {2010, 2, 3}, "Spesa", "", "Acquisti", "", 0, 200, 0, 100.5, 5},
         {4, {2010, 3, 1}, "Vendita", "", "Incassi", "", 50, 0, 30, 0, 1},
         {5, {2010, 3, 9}, "Cancelleria", "", "Acquisti", "", 0, 20}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    // January and February carried over: cash 1000 - 200 = 800, bank 500 - 100,50 = 399,50, off
    // cash 10 + 5 = 15.
    EXPECT_EQ(r->openingCashText(), "€ 800,00");
    EXPECT_EQ(r->openingBankText(), "€ 399,50");
    EXPECT_EQ(r->openingOffCashText(), "€ 15,00");
    ASSERT_EQ(r->rowSet().size(), 2);
    // Running balances start from the openings: 800 + 50 = 850, then 850 - 20 = 830 on the next
    // row. The bank goes from 399,50 to 429,50.
    EXPECT_EQ(r->rowSet().row(0).SaldoCassa, 850.0);
    EXPECT_EQ(r->rowSet().row(0).SaldoBanca, 429.5);
    EXPECT_EQ(r->rowSet().row(1).SaldoCassa, 830.0);
    const VTTotali::Totals &t = r->rowSet().totals();
    // The totals cover the rows of the period alone, without the openings.
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.AvereC, 50.0);
    EXPECT_EQ(t.DareC, 20.0);
    EXPECT_EQ(t.AvereB, 30.0);
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 2");
    EXPECT_EQ(r->totalBalanceText(), "€ 1.275,50"); // 830 + 429,50 + 16

    QStringList shown;
    for (const QLabel *l : r->findChildren<QLabel *>())
        shown << l->text();
    for (const char *sum : {"€ 16,00", "€ 50,00", "€ 20,00", "€ 30,00", "€ 830,00", "€ 429,50"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(sum))) << sum;

    // The grid: bold centred date, amounts only where the entry moved money.
    QAbstractItemModel *m = grid()->model();
    EXPECT_EQ(m->data(m->index(0, VTTotali::ColData)).toString(), "01/03/2010");
    EXPECT_TRUE(m->data(m->index(0, VTTotali::ColData), Qt::FontRole).value<QFont>().bold());
    // The entry has no counterpart, and the separator stays with nothing after it.
    EXPECT_EQ(m->data(m->index(0, VTTotali::ColOperazioneControparte)).toString(), "Vendita - ");
    EXPECT_EQ(m->data(m->index(1, VTTotali::ColDareC)).toString(), "€ 20,00");
    EXPECT_EQ(m->data(m->index(1, VTTotali::ColDareC), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0xc0, 0x00, 0x00));
    // An amount of zero gives an empty cell, not "€ 0,00".
    EXPECT_EQ(m->data(m->index(1, VTTotali::ColAvereC)).toString(), "");
    // A balance is shown even on a row that did not move that account.
    EXPECT_EQ(m->data(m->index(1, VTTotali::ColSaldoBanca)).toString(), "€ 429,50");
}

TEST_F(RegisterTest, DetailsShowTheCurrentEntryInFull)
{
    // Long enough to make the label wrap, which the height check further down depends on.
    const QString category = QStringLiteral("Manutenzione straordinaria degli automezzi");
    add({{1,
          {2010, 7, 1},
          "Tagliando furgone",
          "Officina Bianchi",
          category,
          "Banca A",
          0,
          0,
          0,
          350}});
    TFElencoPNota *r = openRegister();
    choose(7, 2010);
    auto *panel = child<QFrame>("details");
    QPushButton *toggle = child<QPushButton>("BDettagli");
    EXPECT_FALSE(panel->isVisible());
    toggle->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(toggle->text(), "Nascondi Dettagli");
    QLabel *group = child<QLabel>("detGruppo");
    EXPECT_EQ(group->text(), category);
    EXPECT_LE(group->heightForWidth(group->width()), group->height()); // nothing cut
    EXPECT_TRUE(group->font().bold() && group->font().italic());
    EXPECT_EQ(labelText("detData"), "01/07/2010");
    EXPECT_EQ(labelText("detControparte"), "Officina Bianchi");
    EXPECT_EQ(labelText("detDareB"), "€ 350,00");
    EXPECT_EQ(labelText("detBanca"), "Banca A");
    EXPECT_EQ(child<QPlainTextEdit>("detOperazione")->toPlainText(), "Tagliando furgone");
    // The panel opens within the area of the grid.
    EXPECT_TRUE(grid()->geometry().contains(panel->geometry()));
    // Opening the details leaves the focus in the grid, so the arrow keys go on moving through the
    // entries.
    EXPECT_EQ(QApplication::focusWidget(), grid());

    toggle->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(toggle->text(), "Visualizza Dettagli");
    (void)r;
}

TEST_F(RegisterTest, FindGoesToTheNextEntryHoldingTheText)
{
    // The text looked for is in the counterpart of rows 0 and 2, so the search has to go beyond
    // the operation.
    add({{1, {2010, 4, 1}, "Affitto", "Immobiliare Sole", "Affitti", "", 0, 400},
         {2, {2010, 4, 2}, "Luce", "Enel", "Utenze", "", 0, 60},
         {3, {2010, 4, 3}, "Affitto box", "Immobiliare Sole", "Affitti", "", 0, 80}});
    TFElencoPNota *r = openRegister();
    choose(4, 2010);
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit *find = child<QLineEdit>("findBox");
    ASSERT_TRUE(find->isVisible());
    // Starts from a row without a match, to show that the search runs forward from the current row
    // and not from the top.
    r->setCurrentRow(1);
    typeText(find, "sole"); // found as typed, from the current row on
    EXPECT_EQ(r->currentRow(), 2);
    QTest::keyClick(find, Qt::Key_Return); // round at the end
    EXPECT_EQ(r->currentRow(), 0);
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(r->currentRow(), 2);
    // F3 repeats the search from the grid, and goes round from the last match to the first.
    QTest::keyClick(grid(), Qt::Key_F3);
    EXPECT_EQ(r->currentRow(), 0);
    // Escape in the find box closes the box alone; the register must stay open.
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(r->isVisible());
}

TEST_F(RegisterTest, EscapeClosesTheRegister)
{
    TFElencoPNota *r = openRegister();
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
}

// A filter text holding a character no archive text can hold selects nothing, and
// says nothing: the archive could not have refused it more clearly than "no rows".
TEST_F(RegisterTest, TextNoArchiveCanHoldShowsNoRowsAndNoError)
{
    // "a-b" is there to show that the arrow in the filter is not taken for some other character
    // that the archive does hold.
    add({{1, {2010, 3, 1}, "Affitto a-b", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    QLineEdit *operation = child<QLineEdit>("operationBox");
    typeFilter(operation, QStringLiteral("a→b"));
    EXPECT_TRUE(shownOperations().isEmpty());
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 0");
    // The filter keeps the text as typed, although nothing can match it.
    EXPECT_EQ(r->filter().operation, QStringLiteral("a→b"));
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
    EXPECT_TRUE(user->notices.isEmpty());
    typeFilter(operation, "");
    EXPECT_EQ(shownOperations(), (QStringList{"Affitto a-b", "Luce"}));
    // The editor opens on the journal as shown.
    EXPECT_TRUE(opensWindow([&] { child<QPushButton>("BNuovo")->click(); }));
}

// A refresh that fails leaves the register on the rows it showed, with their figures,
// and its boxes back on the selection those rows are: the archive's connection is
// cut (another program shut it, a network archive went away) under the register.
TEST_F(RegisterTest, FailedRefreshKeepsTheRowsShownAndTheBoxesThatSelectThem)
{
    add({{1, {2010, 3, 1}, "Affitto", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80},
         {3, {2010, 4, 2}, "Acqua", "", "Utenze", "", 0, 30}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    typeFilter(child<QComboBox>("categoryBox"), "utenze");
    ASSERT_EQ(shownOperations(), QStringList{"Luce"});
    // Total and opening are noted before the connection is cut, to be compared after the failed
    // refreshes.
    const QString total = r->totalBalanceText();
    const QString opening = r->openingCashText();

    // In Firebird, deleting a row of MON$ATTACHMENTS closes that connection. The condition spares
    // the one running this statement, so archive() goes on working while the program's connection
    // is lost.
    exec(archive(), "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    // From here on, every change of the selection needs a refresh that cannot succeed.
    typeFilter(child<QLineEdit>("operationBox"), "Affitto");
    EXPECT_EQ(user->errors.size(), 1);
    QTest::mouseClick(child<QRadioButton>("bankOnlyButton"), Qt::LeftButton);
    month()->setFocus();
    QTest::keyClick(month(), Qt::Key_Down); // to April, once: the month comes back
    typeFilter(child<QComboBox>("categoryBox"), "");
    EXPECT_GE(user->errors.size(), 3);

    EXPECT_EQ(shownOperations(), QStringList{"Luce"});
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 1");
    EXPECT_EQ(r->totalBalanceText(), total);
    EXPECT_EQ(r->openingCashText(), opening);
    // The boxes return to the last selection that was read: no operation text, category "utenze",
    // all accounts, March.
    EXPECT_EQ(child<QLineEdit>("operationBox")->text(), "");
    EXPECT_EQ(child<QComboBox>("categoryBox")->currentText(), "utenze");
    EXPECT_TRUE(child<QRadioButton>("allButton")->isChecked());
    EXPECT_FALSE(child<QComboBox>("bankBox")->isEnabled());
    EXPECT_EQ(r->monthText(), "MARZO");
    EXPECT_EQ(r->fromText(), "01/03/2010");
    EXPECT_EQ(r->toText(), "31/03/2010");
    EXPECT_EQ(r->filter().category, "utenze");
    EXPECT_TRUE(r->filter().operation.isEmpty());
}

// "&Elimina" and "&Esporta in XLS" share Alt+E; Delete on the grid asks the deletion.
TEST_F(RegisterTest, DeleteKeyOnTheGridAsksTheDeletionQuestion)
{
    // Two entries, so that what is left shows which one was deleted.
    add({{1, {2010, 3, 1}, "Affitto", "", "Affitti", "", 0, 500},
         {2, {2010, 3, 2}, "Luce", "", "Utenze", "", 0, 80}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    clickRow(0);
    EXPECT_EQ(child<QPushButton>("BElimina")->text(), "&Elimina");
    EXPECT_EQ(child<QPushButton>("BEsporta")->text(), "&Esporta in XLS");
    user->confirmAnswers << true;
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_EQ(user->confirmations, QStringList{"Eliminare \"Affitto\" ?"});
    EXPECT_EQ(shownOperations(), QStringList{"Luce"});
    EXPECT_EQ(committedEntries(), 1);
    (void)r;
}

// Entries typed later but dated earlier take their place by date (and, within a day,
// after the entries made before them), with the running balances in that order.
TEST_F(RegisterTest, EntryTypedLaterButDatedEarlierShowsInDateOrder)
{
    add({{1, {2010, 3, 5}, "Incasso", "", "Incassi", "", 100},
         {2, {2010, 3, 20}, "Spesa", "", "Acquisti", "", 0, 30}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    const struct
    {
        // The name of the box chooses between cash in and cash out; the date is in digits, as the
        // date box takes them.
        const char *operation;
        const char *date;
        const char *box;
        const char *amount;
    } typed[] = {{"Vendita", "10032010", "EImporto", "50"},
                 {"Caffè", "05032010", "EUscitaCassa", "7"}};
    for (const auto &t : typed) {
        onEditor<TFPNota>([&t](TFPNota &e) {
            typeText(e.findChild<QPlainTextEdit *>("EOperazione"), QString::fromUtf8(t.operation));
            auto *date = e.findChild<DateBox *>("DBDate");
            date->setFocus();
            date->selectAll();
            typeText(date, QLatin1String(t.date));
            QLineEdit *amount = e.findChild<QLineEdit *>(t.box);
            amount->setFocus();
            amount->selectAll();
            typeText(amount, QLatin1String(t.amount));
            e.saveButton()->click();
        });
        child<QPushButton>("BNuovo")->click();
    }
    EXPECT_EQ(shownOperations(), (QStringList{"Incasso", "Caffè", "Vendita", "Spesa"}));
    QList<int> ids;
    QList<double> cash;
    for (const VTTotali::Row &row : r->rowSet().rows()) {
        ids << row.Id;
        cash << row.SaldoCassa;
    }
    // "Vendita" was typed first and has id 3, "Caffè" second with id 4. "Caffè" shares 5 March
    // with entry 1 and comes after it; "Vendita", on the 10th, goes before entry 2.
    EXPECT_EQ(ids, (QList<int>{1, 4, 3, 2}));
    // In that order: 100, 100 - 7 = 93, 93 + 50 = 143, 143 - 30 = 113.
    EXPECT_EQ(cash, (QList<double>{100, 93, 143, 113}));
    EXPECT_EQ(r->balances().closing.cash, 113.0);
    // The last row is current after a new entry, even though the entry just typed stands on row 1.
    EXPECT_EQ(r->currentRow(), 3);
}

// Totals of millions, at the window's smallest: every heading, caption, total and
// detail shows whole, and every amount fits its column.
TEST_F(RegisterTest, BigTotalsKeepEveryTextWhole)
{
    // Dated in February, so its amounts reach the window through the openings of March.
    QList<Entry> entries{
        {1, {2010, 2, 1}, "Versamento", "", "Varie", "", 0, 8765432.1, 0, 9876543.21, 3456789.01}};
    // The counter is both the id and the day of March, from 2 to 13: twelve entries. Odd ones also
    // pay out cash, even ones leave that cell empty.
    for (int i = 2; i <= 13; ++i)
        entries.append({i,
                        {2010, 3, i},
                        QStringLiteral("Fattura n. %1 del mese di marzo per la fornitura annuale "
                                       "di materiale di consumo e di cancelleria")
                            .arg(i),
                        "Società Cooperativa Agricola Produttori Riuniti della Valle",
                        "Manutenzione straordinaria degli automezzi aziendali",
                        "Banca Popolare di Credito e Risparmio del Territorio",
                        1234567.89,
                        i % 2 ? 987654.32 : 0,
                        2345678.9,
                        876543.21,
                        1111111.11});
    add(entries);
    TFElencoPNota *r = openRegister();
    if (r->screen()->availableGeometry().width() < 1600)
        GTEST_SKIP() << "the register grows: this needs a screen 1600 wide (see CMakeLists)";
    r->resize(r->minimumSize());
    choose(3, 2010);
    child<QPushButton>("BDettagli")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(r->rowSet().size(), 12);
    EXPECT_EQ(labelText("movementCount"), "NUMERO MOVIMENTI : 12");
    EXPECT_EQ(r->openingCashText(), "-€ 8.765.432,10");

    int checked = 0;
    for (QLabel *l : r->findChildren<QLabel *>()) {
        // Hidden and empty labels have no text that could be cut.
        if (!l->isVisibleTo(r) || l->text().isEmpty())
            continue;
        SCOPED_TRACE(l->text().toStdString());
        ++checked;
        // These cells can shorten their text to fit, so what they show is compared with the full
        // text. An empty tool tip goes with a text shown whole.
        if (auto *cell = qobject_cast<StripCell *>(l)) {
            EXPECT_EQ(cell->text(), cell->fullText()); // not elided
            EXPECT_TRUE(cell->toolTip().isEmpty());
        }
        // A label that wraps is judged by the height its text needs at the present width, the
        // others by the width of their single line.
        if (l->wordWrap())
            EXPECT_LE(l->heightForWidth(l->width()), l->height());
        else
            EXPECT_LE(l->fontMetrics().horizontalAdvance(QString(l->text()).remove(u'&')),
                      l->contentsRect().width()); // the "&" of an Alt letter shows as a line
    }
    // Guards against a loop that passes because it found hardly any labels to check.
    EXPECT_GT(checked, 40);
    for (const char *text : {"OPERAZIONE", "Riporti del periodo precedente :", "SALDO TOTALE :",
                             "CASSA  ENTRATE :", "BANCA  ENTRATE :", "FUORI CASSA :"}) {
        bool shown = false;
        for (QLabel *l : r->findChildren<QLabel *>())
            shown = shown || (l->isVisibleTo(r) && l->text() == QLatin1String(text));
        EXPECT_TRUE(shown) << text;
    }
    QTableView *g = grid();
    QHeaderView *h = g->horizontalHeader();
    const QFontMetrics fm(g->font());
    // From this column to the last all the cells are amounts. Six pixels are added to each text,
    // so that it does not touch the edges of its column.
    for (int row = 0; row < g->model()->rowCount(); ++row)
        for (int c = VTTotali::ColFuoriCassa; c < VTTotali::ColumnCount; ++c)
            EXPECT_LE(fm.horizontalAdvance(g->model()->index(row, c).data().toString()) + 6,
                      h->sectionSize(c))
                << row << " " << c;
    auto *panel = child<QFrame>("details");
    EXPECT_TRUE(g->geometry().contains(panel->geometry()));
    // The window may have grown past its smallest width to make room for the totals, but never
    // shrinks below it.
    EXPECT_GE(r->width(), r->minimumWidth());
    // Under a real display, TACCURO_HOLD_MS keeps the window up to be looked at.
    QTest::qWait(qEnvironmentVariableIntValue("TACCURO_HOLD_MS"));
}

// The statistics open on the current year, not on the year the register shows: the
// register hands no year over.
TEST_F(RegisterTest, TheStatisticsAreAskedForWithNoYear)
{
    TFElencoPNota *r = openRegister();
    // Five years back, so that a year handed over by mistake would differ from the current one.
    choose(3, QDate::currentDate().year() - 5);
    ASSERT_EQ(r->yearText().toInt(), QDate::currentDate().year() - 5);
    RecordingNavigator navigator;
    child<QPushButton>("BRiepilogo")->click();
    ASSERT_EQ(navigator.opened, QList<Screen>{Screen::Statistics});
    // An invalid QVariant is how the navigator receives "no argument".
    EXPECT_FALSE(navigator.arguments[0].isValid()) << navigator.arguments[0].toString();
}
