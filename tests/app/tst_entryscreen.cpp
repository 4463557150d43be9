/*
 * Runs the journal entry editor through WindowNavigator::open() and compares what goes in, what is
 * shown, what comes back and what is stored. The argument is either a bare JournalEntry or a
 * JournalEntryEdit, which also carries save steps. A callback registered with onEditor() reads the
 * boxes and then saves or cancels, and open() returns the outcome as a QVariant. The session is
 * built on the fixture's dm and the navigator on the session, so set-up follows that order.
 */
#include "app/session.h"
#include "app/windownavigator.h"
#include "journal/tfpnota.h"
#include "journalcore/entrysteps.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// The entry editor as the other windows open it, through the program's navigator: a
// proposal to complete (a payment from a due date opens it so), with the save steps
// of the window that asks.
class EntryScreenTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        session = std::make_unique<Session>(*dm);
        navigator = std::make_unique<WindowNavigator>(*session);
    }
    void TearDown() override
    {
        // Torn down in reverse order of construction: the navigator was given the session, and the
        // session the dm that belongs to the base fixture.
        navigator.reset();
        session.reset();
        ArchiveFixture::TearDown();
    }

    static JournalEntry rentPayment()
    {
        JournalEntry e;
        e.date = QDate(2024, 3, 5);
        e.operation = "Pagamento Affitto";
        e.counterpart = "Rossi Immobili";
        e.category = "Affitti";
        // 50000 cents are 500.00: the editor shows "500" and CASSADARE reads back as 500.0.
        e.cashOut = Money::fromCents(50000);
        return e;
    }

    std::unique_ptr<Session> session;
    std::unique_ptr<WindowNavigator> navigator;
};

TEST_F(EntryScreenTest, AProposalIsShownCompletedAndHandedBackAsSaved)
{
    const struct
    {
        const char *what;
        bool withStep;
        bool save;
    } cases[] = {{"bare entry, saved", false, true},
                 {"entry with a step, saved", true, true},
                 {"entry with a step, cancelled", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> stepIds;
        JournalEntryEdit edit;
        edit.entry = rentPayment();
        if (c.withStep)
            edit.saveSteps <<
                [&](RecordWrite &, const JournalEntry &stored) { stepIds << stored.id; };
        const QVariant argument =
            c.withStep ? QVariant::fromValue(edit) : QVariant::fromValue(edit.entry);
        QStringList shown;
        // Registered before open(), which hands back a result only after the editor has been saved
        // or cancelled.
        onEditor<TFPNota>([&](TFPNota &e) {
            shown << e.findChild<DateBox *>("DBDate")->text()
                  << e.findChild<QPlainTextEdit *>("EOperazione")->toPlainText()
                  << e.findChild<QComboBox *>("CBInt")->currentText()
                  << e.findChild<QComboBox *>("CBGruppi")->currentText()
                  << e.findChild<QLineEdit *>("EUscitaCassa")->text();
            EXPECT_TRUE(e.isNewEntry());
            if (c.save)
                QTest::keyClick(&e, Qt::Key_F10);
            else
                e.BAnnullaClick();
        });
        const QVariant result = navigator->open(Screen::JournalEntry, nullptr, argument);
        EXPECT_EQ(shown, (QStringList{"05/03/2024", "Pagamento Affitto", "Rossi Immobili",
                                      "Affitti", "500"}));
        // Cancelling gives an invalid QVariant, and the save step must not have run; there is no
        // row to look up.
        if (!c.save) {
            EXPECT_FALSE(result.isValid());
            EXPECT_TRUE(stepIds.isEmpty());
            continue;
        }
        ASSERT_TRUE(result.canConvert<JournalEntry>()) << user->errors.join('\n').toStdString();
        const JournalEntry saved = result.value<JournalEntry>();
        EXPECT_NE(saved.id, 0);
        JournalEntry expected = rentPayment();
        // The id is known only after the save, so it is copied over before the whole entries are
        // compared.
        expected.id = saved.id;
        EXPECT_EQ(saved, expected);
        // The step runs exactly once and already sees the new id.
        EXPECT_EQ(stepIds, c.withStep ? QList<int>{saved.id} : QList<int>());
        EXPECT_EQ(firstRow(archive(),
                           "SELECT DESCRIZIONE, CASSADARE, DATA FROM TPNOTA WHERE ID = ?",
                           {saved.id}),
                  (QVariantList{"Pagamento Affitto", 500.0, QDate(2024, 3, 5)}));
    }
}
