#include "contactscore/contactstore.h"
#include "duedates/tfelencoscadenze.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "forms/navigator.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/previewcatcher.h"
#include "support/recordingnavigator.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/amountvalidator.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/gridfooter.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using Answer = UserDialogs::CloseAnswer;

const QDate kToday = QDate::currentDate();

} // namespace

// The schedule and its editor on a real archive, driven by keys and clicks.
class ScheduleTest : public ArchiveFixture
{
protected:
    void TearDown() override
    {
        m_window.reset(); // before the data module whose view it shows
        ArchiveFixture::TearDown();
    }

    // Rows go in before the session opens, as an archive holds them from earlier use.
    void addDueDate(int id, const QString &description, const QDate &date, int completed = 0,
                    double amount = 0, const QVariant &counterpart = {})
    {
        exec(archive(),
             "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {id == 0 && description.startsWith(QLatin1String("senza")) ? QVariant() : id,
              description, counterpart, date, completed, amount});
    }
    void addContact(int id, const QString &name)
    {
        exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, ?)", {id, name});
    }

    TFElencoScadenze *openSchedule()
    {
        m_window.reset();
        m_window = std::make_unique<TFElencoScadenze>();
        EXPECT_TRUE(showActive(m_window.get()));
        return m_window.get();
    }

    DataGrid *grid() const { return m_window->panel()->grid(); }
    QStringList shownDescriptions() const
    {
        QStringList out;
        for (int r = 0; r < grid()->rows(); ++r)
            out << grid()->model()->index(r, 1).data().toString();
        return out;
    }
    // Moves the period without letting the window filter on a half-set period.
    void setPeriod(const QDate &from, const QDate &to)
    {
        m_window->periodTo()->setDate(QDate(9999, 12, 31));
        m_window->periodFrom()->setDate(from);
        m_window->periodTo()->setDate(to);
    }
    QList<QVariantList> stored(const QString &sql, const QVariantList &params = {}) const
    {
        return rows(archive(), sql, params);
    }

    std::unique_ptr<TFElencoScadenze> m_window;
};

TEST_F(ScheduleTest, OpensOnTheOpenDueDatesOfTheCurrentMonth)
{
    const auto [first, last] = ScheduleFilter::monthOf(kToday);
    addDueDate(1, "Ultimo del mese", last, 0, 30.5);
    addDueDate(2, "Primo del mese", first, 0, 100);
    addDueDate(3, "Fatta", first.addDays(1), 1, 7);
    addDueDate(4, "Mese prima", first.addDays(-1));
    addDueDate(5, "Mese dopo", last.addDays(1));
    addDueDate(0, "Con ID zero", first);
    addDueDate(0, "senza ID", first);
    openSession();
    TFElencoScadenze *w = openSchedule();

    EXPECT_EQ(w->windowTitle(), "Elenco  Scadenze");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(w->minimumSize(), w->maximumSize()); // resizable
    EXPECT_EQ(w->periodFrom()->date(), first);
    EXPECT_EQ(w->periodTo()->date(), last);
    EXPECT_TRUE(w->hideCompleted()->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), w->quickSearch());
    EXPECT_EQ(shownDescriptions(), QStringList({"Primo del mese", "Ultimo del mese"}));
    EXPECT_EQ(grid()->contextMenuPolicy(), Qt::NoContextMenu);
    const QStringList titles{"DATA", "DESCRIZIONE", "CONTROPARTE", "IMPORTO", "COMPLETATO"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(grid()->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_EQ(grid()->model()->index(0, 0).data().toString(), Formats::date(first));

    GridFooter *footer = w->panel()->footer();
    EXPECT_EQ(footer->text(0), "N° 2  ");
    EXPECT_EQ(footer->text(3), Formats::money(130.5));

    // Clearing the box brings back the completed due date of the period, and the
    // footer follows.
    w->hideCompleted()->click();
    EXPECT_EQ(shownDescriptions(), QStringList({"Primo del mese", "Fatta", "Ultimo del mese"}));
    EXPECT_EQ(footer->text(0), "N° 3  ");
    EXPECT_EQ(footer->text(3), Formats::money(137.5));
    // The footer sum is the archive's own sum over the same rows.
    const double sum =
        stored("SELECT SUM(IMPORTO) FROM TSCADENZE WHERE ID <> 0 AND DATA BETWEEN ? AND ?",
               {first, last})[0][0]
            .toDouble();
    EXPECT_EQ(footer->text(3), Formats::money(sum));
    EXPECT_EQ(footer->text(3), Formats::money(w->amountTotal()));

    // Enter in the search box presses no button; Escape closes the window.
    EXPECT_FALSE(opensWindow([&] { QTest::keyClick(w->quickSearch(), Qt::Key_Return); }));
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w->quickSearch(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

// The month the schedule opens on, against dates written out: the month's last day
// whatever its length, leap years included.
TEST(ScheduleMonth, RunsFromTheFirstToTheLastDayOfTheMonth)
{
    const struct
    {
        QDate day, first, last;
    } cases[] = {
        {QDate(2024, 1, 31), QDate(2024, 1, 1), QDate(2024, 1, 31)},
        {QDate(2024, 1, 1), QDate(2024, 1, 1), QDate(2024, 1, 31)},
        {QDate(2012, 2, 10), QDate(2012, 2, 1), QDate(2012, 2, 29)},
        {QDate(2013, 2, 28), QDate(2013, 2, 1), QDate(2013, 2, 28)},
        {QDate(2023, 12, 31), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {QDate(2024, 4, 15), QDate(2024, 4, 1), QDate(2024, 4, 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const auto [first, last] = ScheduleFilter::monthOf(c.day);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(ScheduleTest, RowsAreRedWhenDueAndOpenGreyAndStruckWhenCompleted)
{
    addDueDate(1, "Oggi aperta", kToday);
    addDueDate(2, "Oggi completata", kToday, 1);
    addDueDate(3, "Settimana scorsa completata", kToday.addDays(-7), 1);
    addDueDate(4, "Settimana scorsa aperta", kToday.addDays(-7));
    addDueDate(5, "Domani", kToday.addDays(1));
    openSession();
    TFElencoScadenze *w = openSchedule();
    w->hideCompleted()->setChecked(false);
    setPeriod(kToday.addDays(-10), kToday.addDays(10));

    const struct
    {
        const char *description;
        QColor colour;
        bool struck;
    } cases[] = {
        {"Oggi aperta", QColor(255, 0, 0), false},
        {"Oggi completata", QColor(128, 128, 128), true},
        {"Settimana scorsa completata", QColor(128, 128, 128), true},
        {"Settimana scorsa aperta", QColor(255, 0, 0), false},
        {"Domani", QColor(138, 138, 138), false},
    };
    ASSERT_EQ(grid()->rows(), 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        const int row = int(shownDescriptions().indexOf(QString::fromUtf8(c.description)));
        ASSERT_GE(row, 0);
        for (int col = 0; col < 5; ++col) { // every cell of the row alike
            const QModelIndex cell = grid()->model()->index(row, col);
            EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color(), c.colour);
            EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().strikeOut(), c.struck);
        }
    }
}

// The quick search looks in the description and the counterpart as one text, without
// regard to case; what is typed stays a text: "%", "_" and "'" are plain characters.
TEST_F(ScheduleTest, QuickSearchFindsTextInDescriptionOrCounterpart)
{
    const QString longDescription = QString(255, QLatin1Char('x'));
    addDueDate(1, "Pagamento affitto", kToday);
    addDueDate(2, longDescription, kToday, 0, 0, QStringLiteral("CAFFÈ Rossi S.r.l."));
    addDueDate(3, "Sconto 50% sul_totale", kToday, 0, 0, QStringLiteral("L'Arte"));
    addDueDate(4, "Sconto 500 sul totale", kToday, 0, 0, QStringLiteral("Larte"));
    openSession();
    TFElencoScadenze *w = openSchedule();

    const struct
    {
        const char *typed;
        QStringList found;
    } cases[] = {
        {"AFFITTO", {"Pagamento affitto"}},
        {"rossi", {longDescription}},
        {"caffè", {longDescription}},
        {"50%", {"Sconto 50% sul_totale"}},
        {"sul_", {"Sconto 50% sul_totale"}},
        {"l'arte", {"Sconto 50% sul_totale"}},
        {"totale l'", {"Sconto 50% sul_totale"}}, // across description and counterpart
        {"sconto", {"Sconto 50% sul_totale", "Sconto 500 sul totale"}},
        {"xxx caffè", {longDescription}},
        {"nessuno", {}},
        {"\\", {}}, // the pattern's own escape character, as a plain one
    };
    QString statement;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w->quickSearch()->clear();
        typeText(w->quickSearch(), QString::fromUtf8(c.typed));
        QStringList found = shownDescriptions();
        QStringList expected = c.found;
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
        // The typed text reaches the engine as a parameter: the statement is the same
        // whatever was typed.
        if (statement.isEmpty())
            statement = dm->TScadenze->selection();
        EXPECT_EQ(dm->TScadenze->selection(), statement);
    }
    // Each keystroke narrows the list at once.
    w->quickSearch()->clear();
    EXPECT_EQ(grid()->rows(), 4);
    typeText(w->quickSearch(), QStringLiteral("sc"));
    EXPECT_EQ(grid()->rows(), 2);
    typeText(w->quickSearch(), QStringLiteral("onto 50%"));
    EXPECT_EQ(grid()->rows(), 1);
    // A character no archive text can hold is refused as it is typed.
    typeText(w->quickSearch(), QStringLiteral("ł"));
    EXPECT_EQ(w->quickSearch()->text(), "sconto 50%");
}

// Both ends of the period count, and the dates reach the engine as dates: day and
// month are never swapped, as a date written as text could be.
TEST_F(ScheduleTest, PeriodIsBoundAsDatesWithBothEndsIncluded)
{
    addDueDate(1, "Cinque marzo", QDate(2024, 3, 5));
    addDueDate(2, "Tre maggio", QDate(2024, 5, 3));
    addDueDate(3, "Quattro marzo", QDate(2024, 3, 4));
    addDueDate(4, "Sei marzo", QDate(2024, 3, 6));
    openSession();
    TFElencoScadenze *w = openSchedule();
    setPeriod(QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(shownDescriptions(), QStringList({"Cinque marzo"}));
    EXPECT_TRUE(dm->TScadenze->selectionParams().contains(QDate(2024, 3, 5)));
    EXPECT_FALSE(dm->TScadenze->selection().contains(QLatin1String("2024")));
    setPeriod(QDate(2024, 3, 4), QDate(2024, 3, 6));
    EXPECT_EQ(shownDescriptions(), QStringList({"Quattro marzo", "Cinque marzo", "Sei marzo"}));
    EXPECT_EQ(w->printVariables().period, "04/03/2024 - 06/03/2024");
}

TEST_F(ScheduleTest, StartAfterEndListsNothingAndTheButtonsDoNothing)
{
    addDueDate(1, "Bolletta", kToday, 0, 40);
    openSession();
    TFElencoScadenze *w = openSchedule();
    PreviewCatcher previews;
    ASSERT_EQ(grid()->rows(), 1);
    w->periodFrom()->setDate(w->periodTo()->date().addDays(1));
    EXPECT_EQ(grid()->rows(), 0);
    EXPECT_EQ(w->panel()->footer()->text(0), "N° 0  ");
    EXPECT_EQ(w->panel()->footer()->text(3), Formats::money(0));

    EXPECT_FALSE(opensWindow([&] { w->panel()->editButton()->click(); }));
    EXPECT_FALSE(opensWindow([&] {
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return);
    }));
    w->panel()->deleteButton()->click();
    w->printButton()->click();
    EXPECT_TRUE(user->confirmations.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(previews.reports.empty());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM TSCADENZE")[0][0].toInt(), 1);
    // A new due date needs no row to start from.
    EXPECT_TRUE(opensWindow([&] { w->panel()->newButton()->click(); }));
    EXPECT_EQ(stored("SELECT COUNT(*) FROM TSCADENZE")[0][0].toInt(), 1);
}

TEST_F(ScheduleTest, PrintHandsThePeriodAndTheSearchText)
{
    addDueDate(1, "Bolletta luce", QDate(2024, 3, 5), 0, 40);
    openSession();
    TFElencoScadenze *w = openSchedule();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    typeText(w->quickSearch(), QStringLiteral("luce"));
    PreviewCatcher previews([this](ReportPreview &preview) {
        // The report reads the rows the window shows.
        EXPECT_EQ(preview.laidOut().report->layouts[0].data->rowCount(), 1);
        EXPECT_EQ(dm->TScadenze->rowCount(), 1);
    });
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isActiveWindow(); }));
    QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
    // A button's letter clicks it a moment later, as the button shows itself pressed.
    EXPECT_TRUE(QTest::qWaitFor([&previews] { return !previews.reports.empty(); }));
    ASSERT_EQ(previews.reports.size(), 1u);
    EXPECT_EQ(previews.reports[0]->variable("Period").toString(), "01/03/2024 - 31/03/2024");
    EXPECT_EQ(previews.reports[0]->variable("Filtro").toString(), "luce");
    EXPECT_EQ(previews.parents[0], w);
}

TEST_F(ScheduleTest, CompletedBoxOfTheGridCannotBeChanged)
{
    addDueDate(1, "Aperta", kToday);
    openSession();
    TFElencoScadenze *w = openSchedule();
    ASSERT_EQ(grid()->rows(), 1);
    const QModelIndex box = grid()->model()->index(0, 4);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(box.flags() & Qt::ItemIsUserCheckable);

    QStyleOptionViewItem option;
    option.initFrom(grid()->viewport());
    option.rect = grid()->visualRect(box);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.displayAlignment = Qt::AlignCenter;
    const QPoint indicator =
        grid()
            ->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid()->viewport())
            .center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, indicator);
    grid()->setCurrentIndex(box);
    QTest::keyClick(grid(), Qt::Key_Space);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(dm->TScadenze->value(0, "COMPLETATO").toInt(), 0);
    EXPECT_EQ(dm->TScadenze->state(), TableView::State::Browse);
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_EQ(stored("SELECT COMPLETATO FROM TSCADENZE")[0][0].toInt(), 0);
    (void)w;
}

TEST_F(ScheduleTest, NewDueDateStartsOpenOnTodayAndChecksDateBeforeDescription)
{
    addDueDate(7, "Esistente", kToday.addYears(-3));
    addContact(1, "Rossi S.r.l.");
    openSession();
    TFElencoScadenze *w = openSchedule();
    const int shownBefore = grid()->rows();

    onEditor<TFScadenze>([&](TFScadenze &e) {
        EXPECT_EQ(e.windowTitle(), "Scadenze");
        EXPECT_EQ(e.minimumSize(), e.maximumSize());
        EXPECT_EQ(QApplication::focusWidget(), e.dateBox());
        // The shared view is not held: the editor has its own value, numbered at the save.
        EXPECT_EQ(dm->TScadenze->state(), TableView::State::Browse);
        EXPECT_EQ(e.dateBox()->date(), kToday);
        EXPECT_EQ(e.amountBox()->text(), "0");
        EXPECT_FALSE(e.completedBox()->isChecked());
        EXPECT_EQ(e.counterpartBox()->findText("Rossi S.r.l."), 0);
        EXPECT_EQ(e.descriptionBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Ten characters for the number, the thousands points not counted.
        const auto *amountCheck = qobject_cast<const AmountValidator *>(e.amountBox()->validator());
        ASSERT_NE(amountCheck, nullptr);
        EXPECT_EQ(amountCheck->limit(), 10);
        EXPECT_EQ(e.amountBox()->palette().color(QPalette::Text), QColor(0, 0x80, 0));
        EXPECT_TRUE(e.isClean());

        // No date and no description: the date is asked for first.
        clearBox(e.dateBox());
        EXPECT_EQ(e.dateBox()->displayText(), "  /  /    ");
        EXPECT_FALSE(e.isClean());
        QTest::keyClick(&e, Qt::Key_F10);
        EXPECT_EQ(user->notices.value(0),
                  "Attenzione, non è stata specificata la data della scadenza!");
        EXPECT_EQ(QApplication::focusWidget(), e.dateBox());
        // With the date, and everything else but the description, the description.
        typeText(e.dateBox(), QStringLiteral("15062031"));
        e.counterpartBox()->setFocus();
        typeText(e.counterpartBox()->lineEdit(), QStringLiteral("Fornitore Nuovo"));
        typeText(e.amountBox(), QStringLiteral("1250,5"));
        e.completedBox()->click();
        e.completedBox()->click();
        QTest::keyClick(&e, Qt::Key_F10);
        EXPECT_EQ(user->notices.value(1), "Attenzione, non è stata specificata la descrizione!");
        EXPECT_EQ(QApplication::focusWidget(), e.descriptionBox());
        EXPECT_TRUE(e.isVisible());
        // The description takes 250 characters, however many are typed.
        typeText(e.descriptionBox(), QString(260, QLatin1Char('d')));
        EXPECT_EQ(e.descriptionBox()->toPlainText().size(), 250);
        clearBox(e.descriptionBox());
        typeText(e.descriptionBox(), QStringLiteral("Rata leasing"));
        QTest::keyClick(&e, Qt::Key_F10);
    });
    w->panel()->newButton()->click();

    EXPECT_EQ(user->notices.size(), 2);
    const QList<QVariantList> saved =
        stored("SELECT ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO FROM TSCADENZE "
               "WHERE ID = 8"); // the next ID, never 0
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][1].toString(), "Rata leasing");
    EXPECT_EQ(saved[0][2].toString(), "Fornitore Nuovo"); // not in the registry, stored
    EXPECT_EQ(saved[0][3].toDate(), QDate(2031, 6, 15));
    EXPECT_EQ(saved[0][4].toInt(), 0);
    EXPECT_DOUBLE_EQ(saved[0][5].toDouble(), 1250.5);
    // The list is not selected again: the new row shows where it was added, with the
    // footer counting it.
    EXPECT_EQ(grid()->rows(), shownBefore + 1);
    EXPECT_EQ(w->panel()->footer()->text(3), Formats::money(w->amountTotal()));
    EXPECT_EQ(w->focusWidget(), grid()); // the window's focus, once it is active again
}

TEST_F(ScheduleTest, EscapeAfterAChangeAsksAndNoLeavesNothingBehind)
{
    openSession();
    TFElencoScadenze *w = openSchedule();
    user->closeAnswers.enqueue(Answer::No);
    onEditor<TFScadenze>([&](TFScadenze &e) {
        typeText(e.descriptionBox(), QStringLiteral("Da non salvare"));
        QTest::keyClick(&e, Qt::Key_Escape);
    });
    w->panel()->newButton()->click();
    EXPECT_EQ(user->closePrompts, QStringList({"Salvare prima di uscire?"}));
    EXPECT_EQ(grid()->rows(), 0);
    EXPECT_EQ(dm->TScadenze->state(), TableView::State::Browse);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM TSCADENZE")[0][0].toInt(), 0);
}

TEST_F(ScheduleTest, ChangeAndDeleteWorkOnTheCurrentRow)
{
    addDueDate(1, "Prima", kToday, 0, 10);
    addDueDate(2, "Seconda", kToday, 0, 20);
    openSession();
    TFElencoScadenze *w = openSchedule();
    ASSERT_EQ(grid()->rows(), 2);
    grid()->setFocus();
    grid()->selectRow(1);
    ASSERT_EQ(dm->TScadenze->value("DESCRIZIONE").toString(), "Seconda");

    // Enter in the grid changes the row; ticking "Completato" is saved as 1.
    onEditor<TFScadenze>([&](TFScadenze &e) {
        EXPECT_EQ(e.descriptionBox()->toPlainText(), "Seconda");
        e.completedBox()->click();
        e.saveButton()->click();
    });
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(stored("SELECT COMPLETATO FROM TSCADENZE WHERE ID = 2")[0][0].toInt(), 1);
    // Still listed until the list is selected again, now grey and struck through.
    EXPECT_EQ(grid()->rows(), 2);
    EXPECT_TRUE(grid()->model()->index(1, 1).data(Qt::FontRole).value<QFont>().strikeOut());

    // "No" deletes nothing; "Si" deletes and selects the list again.
    grid()->selectRow(0);
    user->confirmAnswers.enqueue(false);
    w->panel()->deleteButton()->click();
    EXPECT_EQ(user->confirmations, QStringList({"Eliminare \"Prima\" ?"}));
    EXPECT_EQ(grid()->rows(), 2);
    user->confirmAnswers.enqueue(true);
    w->panel()->deleteButton()->click();
    EXPECT_EQ(stored("SELECT ID FROM TSCADENZE").size(), 1);
    EXPECT_EQ(shownDescriptions(), QStringList()); // the completed one is hidden again
    EXPECT_EQ(w->focusWidget(), grid());           // the window's focus, once it is active again
}

// The main window's reminder list opens the editor on its current row, with no
// schedule in between.
TEST_F(ScheduleTest, EditorOpenedOnACurrentRowChangesThatRow)
{
    addDueDate(1, "Prima", kToday);
    addDueDate(2, "Bolletta gas", kToday.addDays(1), 0, 80, QStringLiteral("Enel"));
    openSession();
    TFScadenze e(*DueDateStore(*dm).load(2));
    e.show();
    EXPECT_EQ(e.counterpartBox()->currentText(), "Enel");
    EXPECT_EQ(e.amountBox()->text(), "80");
    EXPECT_EQ(e.dateBox()->date(), kToday.addDays(1));
    e.amountBox()->setFocus();
    clearBox(e.amountBox());
    typeText(e.amountBox(), QStringLiteral("1,2,3"));
    EXPECT_FALSE(e.save());
    EXPECT_EQ(user->notices.value(0), "Attenzione, l'importo \"1,2,3\" non è valido!");
    clearBox(e.amountBox());
    typeText(e.amountBox(), QStringLiteral("82,40"));
    EXPECT_TRUE(e.save());
    EXPECT_NEAR(stored("SELECT IMPORTO FROM TSCADENZE WHERE ID = 2")[0][0].toDouble(), 82.4, 1e-5);
}

// The button beside the counterpart opens the contacts registry through the
// navigator; a name added there is offered as soon as it closes, and the typed
// counterpart stays as it was.
TEST_F(ScheduleTest, ContactsButtonOpensTheRegistryAndReloadsTheNames)
{
    addContact(1, "Bianchi");
    addDueDate(1, "Fattura", kToday, 0, 0, QStringLiteral("Scritto a mano"));
    openSession();
    RecordingNavigator navigator([this](Screen, QWidget *, const QVariant &) {
        Contact added;
        added.name = "Aaron Verdi";
        ContactStore(*dm).save(added);
    });
    TFScadenze e(*DueDateStore(*dm).load(1));
    e.show();
    EXPECT_EQ(e.counterpartBox()->count(), 1);
    EXPECT_EQ(e.contactsButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(e.contactsButton(), Qt::LeftButton);
    ASSERT_EQ(navigator.opened.size(), 1);
    EXPECT_EQ(navigator.opened[0], Screen::Contacts);
    EXPECT_EQ(navigator.parents[0], &e);
    EXPECT_NE(e.counterpartBox()->findText("Aaron Verdi"), -1);
    EXPECT_NE(e.counterpartBox()->findText("Bianchi"), -1);
    EXPECT_EQ(e.counterpartBox()->currentText(), "Scritto a mano");
    EXPECT_TRUE(e.isClean());
    e.setClean(true);
    e.BAnnullaClick();
}

// One Enter moves on from "Controparte" to "Descrizione" whatever the box holds: a
// known name typed whole, the start of one that the box completes, a new name. The
// box keeps the same text as Tab leaves there.
TEST_F(ScheduleTest, EnterMovesOnAtOnceFromTheCounterpart)
{
    addContact(1, "Rossi Mario");
    addContact(2, "Bianchi");
    addDueDate(1, "Fattura", kToday, 0, 0, QStringLiteral("Altro"));
    openSession();
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {{"Rossi Mario", "Rossi Mario"}, {"Ros", "Rossi Mario"}, {"Nuovo", "Nuovo"}};
    for (const auto &c : cases) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.typed) + (key == Qt::Key_Tab ? " Tab" : " Enter"));
            TFScadenze e(*DueDateStore(*dm).load(1));
            ASSERT_TRUE(showActive(&e));
            e.counterpartBox()->setFocus();
            clearBox(e.counterpartBox()->lineEdit());
            typeText(e.counterpartBox()->lineEdit(), QString::fromUtf8(c.typed));
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(QApplication::focusWidget(), e.descriptionBox());
            EXPECT_EQ(e.counterpartBox()->currentText(), QString::fromUtf8(c.kept));
            e.setClean(true);
            e.BAnnullaClick();
        }
    }
}

// A date changed but left unfinished is a change: Escape asks before closing, and
// "NO" leaves the stored date as it was.
TEST_F(ScheduleTest, EscapeAfterAHalfTypedDateAsks)
{
    addDueDate(1, "Fattura", QDate(2024, 2, 29));
    openSession();
    const struct
    {
        const char *name;
        std::function<void(DateBox *)> edit;
        const char *shown;
    } cases[] = {
        {"first digit deleted",
         [](DateBox *box) {
             box->setCursorPosition(0);
             QTest::keyClick(box, Qt::Key_Delete);
         },
         " 9/02/2024"},
        {"half typed",
         [](DateBox *box) {
             clearBox(box);
             typeText(box, QStringLiteral("2902202"));
         },
         "29/02/202 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        user->closePrompts.clear();
        user->closeAnswers.enqueue(Answer::No);
        TFScadenze e(*DueDateStore(*dm).load(1));
        ASSERT_TRUE(showActive(&e));
        e.dateBox()->setFocus();
        c.edit(e.dateBox());
        EXPECT_EQ(e.dateBox()->displayText(), c.shown);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(user->closePrompts, QStringList({"Salvare prima di uscire?"}));
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(stored("SELECT DATA FROM TSCADENZE WHERE ID = 1")[0][0].toDate(),
                  QDate(2024, 2, 29));
    }
}

// The amount box stores exactly the number typed or refuses it with its message: the
// thousands points do not count against its ten characters, and a text that ends in
// a separator (cut by the limit, or left unfinished) is no amount.
TEST_F(ScheduleTest, TheAmountBoxStoresWhatWasTypedOrRefusesIt)
{
    addDueDate(1, "Fattura", kToday, 0, 80);
    openSession();
    const struct
    {
        const char *typed;
        const char *shown;
        double stored; // NAN: refused
    } cases[] = {
        {"1.234.567,89", "1.234.567,89", 1234567.89},
        {"1234567,89", "1234567,89", 1234567.89},
        {"-1.234,5", "-1.234,5", -1234.5},
        {"1.234.567,", "1.234.567,", NAN},
        {"1234.", "1234.", NAN},
        // The limit stops the cents' first digit: what is left ends in the comma.
        {"123.456.789,12", "123.456.789,", NAN},
        {"12345678901", "1234567890", 1234567890},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        user->notices.clear();
        TFScadenze e(*DueDateStore(*dm).load(1));
        ASSERT_TRUE(showActive(&e));
        e.amountBox()->setFocus();
        clearBox(e.amountBox());
        typeText(e.amountBox(), QString::fromUtf8(c.typed));
        EXPECT_EQ(e.amountBox()->text(), c.shown);
        const bool saved = e.save();
        const double now = stored("SELECT IMPORTO FROM TSCADENZE WHERE ID = 1")[0][0].toDouble();
        if (std::isnan(c.stored)) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(user->notices,
                      QStringList{QStringLiteral("Attenzione, l'importo \"%1\" non è valido!")
                                      .arg(QString::fromUtf8(c.shown))});
            EXPECT_EQ(QApplication::focusWidget(), e.amountBox());
            EXPECT_DOUBLE_EQ(now, 80);
            e.setClean(true);
            e.BAnnullaClick();
        } else {
            EXPECT_TRUE(saved) << user->notices.join(" | ").toStdString();
            EXPECT_TRUE(user->notices.isEmpty());
            // IMPORTO is single precision: within what it holds of the number.
            EXPECT_NEAR(now, c.stored, std::abs(c.stored) * 1e-7);
            exec(archive(), "UPDATE TSCADENZE SET IMPORTO = 80 WHERE ID = 1");
            dm->TScadenze->reopen();
        }
    }
}
