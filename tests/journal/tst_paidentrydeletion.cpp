/*
 * Pays a due date with a journal entry, then deletes that entry through the register window and
 * checks the archive after each attempt. The answers queued on the fixture's user decide how far a
 * click on the delete button gets. Database state is read back by SQL, so the checks don't rely on
 * what the window shows.
 */
#include "duedatescore/duedatestore.h"
#include "journal/tfelencopnota.h"
#include "paymentscore/duedatepayments.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/windowdriver.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

// Deleting, from the register, an entry that paid a due date.
class PaidEntryDeletionTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
    void TearDown() override
    {
        // The window goes first, while the data module it reads from still exists.
        m_register.reset();
        ArchiveFixture::TearDown();
    }

    // Returns the completed flag, the number of payments linked to the due date and the total of
    // journal entries, in that order. RDB$DATABASE holds exactly one row, so the three subqueries
    // come back as a single row; the flag is null if no due date has that id.
    QVariantList dueDateState(int id)
    {
        return firstRow(archive(),
                        "SELECT (SELECT COMPLETATO FROM TSCADENZE WHERE ID = ?), (SELECT COUNT(*) "
                        "FROM TPAGAMENTI WHERE SCADENZA = ?), (SELECT COUNT(*) FROM TPNOTA) "
                        "FROM RDB$DATABASE",
                        {id, id});
    }

    std::unique_ptr<TFElencoPNota> m_register;
};

TEST_F(PaidEntryDeletionTest, AsksAndOpensTheDueDateAgain)
{
    DueDate rent;
    rent.date = QDate::currentDate();
    rent.description = "Affitto";
    rent.counterpart = "Rossi";
    rent.amount = Money::fromCents(45000);
    // The saved copy replaces the local one because its id is needed by the payment and the
    // queries below.
    rent = DueDateStore(*dm).save(rent);
    JournalEntry paying;
    paying.date = rent.date;
    paying.operation = "Affitto";
    paying.counterpart = "Rossi";
    paying.category = "Varie";
    paying.cashOut = Money::fromCents(45000);
    payDueDate(*dm, rent, paying);
    // Baseline for the later checks: unchanged after a refusal, one less after the deletion.
    const int entries = dueDateState(rent.id).value(2).toInt();
    ASSERT_EQ(dueDateState(rent.id), QVariantList({1, 1, entries}));

    m_register = std::make_unique<TFElencoPNota>();
    ASSERT_TRUE(showActive(m_register.get()));
    ASSERT_EQ(m_register->rowSet().size(), 1);
    m_register->setCurrentRow(0);
    const QString question =
        "Il movimento paga una scadenza, che tornerà da pagare. Eliminare il movimento?";

    // The second question declined: nothing goes.
    user->confirmAnswers << true << false;
    child<QPushButton>(*m_register, "BElimina")->click();
    EXPECT_EQ(user->confirmations, QStringList({"Eliminare \"Affitto\" ?", question}));
    EXPECT_EQ(dueDateState(rent.id), QVariantList({1, 1, entries}));

    // Both answered: the entry and its link go, the due date is open again.
    user->confirmAnswers << true << true;
    child<QPushButton>(*m_register, "BElimina")->click();
    EXPECT_EQ(dueDateState(rent.id), QVariantList({0, 0, entries - 1}));
    EXPECT_EQ(m_register->rowSet().size(), 0);
}
