/*
 * Drives the schedule window's pay and delete buttons against a real archive, with a navigator
 * callback standing in for the journal entry editor. Each payment makes a due date the current
 * row, clicks the pay button, and lets the callback either save the proposed entry with its extra
 * steps or return nothing. The outcome is then read back by SQL as the completed flag, the payment
 * rows and the total of journal entries. The queued confirmation answers must be in place before
 * the click that asks for them.
 */
#include "duedates/tfelencoscadenze.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "journalcore/entrysteps.h"
#include "journalcore/journalstore.h"
#include "store/dberror.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/recordingnavigator.h"
#include "support/windowdriver.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QDate kToday = QDate::currentDate();

// Saves the entry as the editor would on F10: the entry, then its steps, in one write;
// `paid` (in cents, when given) as typed over the amount proposed.
QVariant saveAsTheEditor(TDM &dm, const QVariant &argument, qint64 paid = 0)
{
    // Zero keeps the amount the schedule proposed, so a payment of exactly zero cannot be asked
    // for here.
    JournalEntryEdit edit = argument.value<JournalEntryEdit>();
    if (paid != 0)
        edit.entry.cashOut = Money::fromCents(paid);
    RecordWrite write(dm, *dm.TSTPNota);
    const JournalEntry stored = JournalStore(dm, &write).save(edit.entry);
    // The steps need the entry as stored, so they run after the save and before the commit that
    // closes the write they share.
    for (const EntryStep &step : edit.saveSteps)
        step(write, stored);
    write.commit();
    return QVariant::fromValue(stored);
}

} // namespace

// The schedule's side of paying due dates, the entry editor stood in for.
class SchedulePaymentsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (1, 'Enel')");
        const auto due = [&](int id, const char *description, const char *counterpart,
                             int completed) {
            exec(archive(),
                 "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
                 "VALUES (?, ?, ?, ?, ?, 120)",
                 {id, description, counterpart, kToday, completed});
        };
        due(1, "Luce", "Enel", 0);
        due(2, "Gas", "Gas Ovest", 0); // a counterpart no longer in the registry
        due(3, "Acqua", "Enel", 1);
        // The rows are inserted before the session opens and the window is built after it, since
        // the window lists what the session's view holds.
        openSession();
        m_window = std::make_unique<TFElencoScadenze>();
        // Due date 3 is already completed; with the box ticked it would not be listed and pay(3)
        // could not find its row.
        m_window->hideCompleted()->setChecked(false);
        EXPECT_TRUE(showActive(m_window.get()));
    }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so the window is dropped by hand before the base
        // class takes the session down.
        m_window.reset();
        ArchiveFixture::TearDown();
    }

    void pay(int id)
    {
        // The button acts on the view's current row. A failed assertion here leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(DM->TScadenze->locate(QStringLiteral("ID"), id));
        m_window->payButton()->click();
    }
    QVariantList state(int id)
    {
        // Selecting from the one-row RDB$DATABASE gives a result even when the due date is gone:
        // its COMPLETATO is then null, while both counts are still numbers.
        return firstRow(archive(),
                        "SELECT (SELECT COMPLETATO FROM TSCADENZE WHERE ID = ?), (SELECT COUNT(*) "
                        "FROM TPAGAMENTI WHERE SCADENZA = ?), (SELECT COUNT(*) FROM TPNOTA) FROM "
                        "RDB$DATABASE",
                        {id, id});
    }

    std::unique_ptr<TFElencoScadenze> m_window;
};

TEST_F(SchedulePaymentsTest, PaysThroughTheEditorOrSaysWhyNot)
{
    bool save = false;
    // The flag is captured by reference, so setting it later in the test turns the same navigator
    // from closing without saving into saving.
    RecordingNavigator navigator([&](Screen, QWidget *, const QVariant &argument) {
        return save ? saveAsTheEditor(*dm, argument) : QVariant();
    });
    const int entries = state(1).value(2).toInt();

    // Completed already: said, and no editor.
    pay(3);
    EXPECT_EQ(user->notices.value(0),
              "La scadenza è già completata: " + Formats::date(kToday) + " Acqua - Enel.");
    EXPECT_TRUE(navigator.opened.isEmpty());

    // The editor closed without saving: nothing changes.
    pay(1);
    ASSERT_EQ(navigator.opened, QList<Screen>{Screen::JournalEntry});
    const JournalEntryEdit edit = navigator.arguments[0].value<JournalEntryEdit>();
    EXPECT_EQ(edit.entry.operation, "Luce");
    // The 120 of IMPORTO, in cents.
    EXPECT_EQ(edit.entry.cashOut, Money::fromCents(12000));
    EXPECT_EQ(edit.saveSteps.size(), 1);
    EXPECT_EQ(state(1), QVariantList({0, 0, entries}));

    // A counterpart gone from the registry stays the entry's text, and the user is told.
    save = true;
    pay(2);
    EXPECT_EQ(user->notices.value(1), "La controparte \"Gas Ovest\" non è più in rubrica: il "
                                      "movimento la riporta come testo.");
    // Paying the full 120 adds one payment and one entry, and completes the due date.
    EXPECT_EQ(state(2), QVariantList({1, 1, entries + 1}));
    ASSERT_TRUE(DM->TScadenze->locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(DM->TScadenze->value(QStringLiteral("COMPLETATO")).toInt(), 1);
    EXPECT_EQ(m_window->paymentsList()->rowCount(), 1);
}

TEST_F(SchedulePaymentsTest, DeletingADueDateWithPaymentsAsksAndLeavesTheEntries)
{
    RecordingNavigator navigator([&](Screen, QWidget *, const QVariant &argument) {
        return saveAsTheEditor(*dm, argument);
    });
    pay(1);
    // Counted after the payment, so its entry is included and must survive the deletion.
    const int entries = state(1).value(2).toInt();
    const QString question = "La scadenza ha dei pagamenti registrati: i movimenti restano in "
                             "Prima Nota. Eliminare la scadenza?";

    ASSERT_TRUE(DM->TScadenze->locate(QStringLiteral("ID"), 1));
    // Yes to the ordinary question, no to the second one about payments: the due date and its
    // payment both stay.
    user->confirmAnswers << true << false;
    m_window->panel()->deleteButton()->click();
    EXPECT_EQ(user->confirmations, QStringList({"Eliminare \"Luce\" ?", question}));
    EXPECT_EQ(state(1), QVariantList({1, 1, entries}));

    ASSERT_TRUE(DM->TScadenze->locate(QStringLiteral("ID"), 1));
    user->confirmAnswers << true << true;
    m_window->panel()->deleteButton()->click();
    // The due date and its payment row are gone, while the number of entries is unchanged.
    EXPECT_EQ(state(1), QVariantList({QVariant(), 0, entries}));
}

// More than is left to pay: asked, and written only when the user says so.
TEST_F(SchedulePaymentsTest, PayingMoreThanIsDueIsAsked)
{
    RecordingNavigator navigator([&](Screen, QWidget *, const QVariant &argument) {
        try {
            return saveAsTheEditor(*dm, argument, 15000);
        } catch (const DbError &e) {
            // The failure becomes a notice and an empty result, the same result as an editor
            // closed without saving.
            user->notices << e.message(); // what the editor would show
            return QVariant();
        }
    });
    const int entries = state(1).value(2).toInt();
    const QString question = "Il pagamento di € 150,00 supera quanto resta da pagare della "
                             "scadenza (€ 120,00). Registrarlo comunque?";
    user->confirmAnswers << false;
    pay(1);
    EXPECT_EQ(user->confirmations, QStringList{question});
    // After the refusal neither the entry nor a payment remains, so the next attempt again finds
    // the full 120 to pay.
    EXPECT_EQ(state(1), QVariantList({0, 0, entries}));
    user->confirmAnswers << true;
    pay(1);
    EXPECT_EQ(state(1), QVariantList({1, 1, entries + 1}));
}
