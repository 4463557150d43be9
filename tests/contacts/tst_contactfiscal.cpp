/*
 * Drives the contact card through the registry window and checks its fiscal boxes against the
 * TRUBRICAFISCALE row of the same ID. Each test starts from one contact with a VAT number and a
 * recipient code, and with the other two fields NULL. An action for the card is registered first,
 * then the edit button opens the card, and the database is read once the click has returned.
 */
#include "contacts/contactfiscalbox.h"
#include "contacts/tfanagrafica.h"
#include "contacts/tfelencoanagrafiche.h"
#include "forms/listpanel.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The card's fiscal data group, read from and written to TRUBRICAFISCALE.
class ContactFiscalTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the contact goes in before the session opens, and the fiscal row only
        // afterwards, because its table does not exist until then.
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO) VALUES (1, 'Studio Neri', "
                        "'Clienti')");
        openSession(); // which adds the table of fiscal data
        exec(archive(), "INSERT INTO TRUBRICAFISCALE (ID, PARTITAIVA, CODICEDESTINATARIO) VALUES "
                        "(1, 'IT05550001112', 'M5UXCR1')");
        window = std::make_unique<TFElencoAnagrafiche>();
        ASSERT_TRUE(showExposed(window.get()));
        // The edit and delete buttons act on the current contact, so it is set here for all the
        // tests.
        DM->TRubrica->locate("ID", 1);
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture cleans up, so it does not outlive what
        // it displays.
        window.reset();
        ArchiveFixture::TearDown();
    }
    // Index 0 is PARTITAIVA, 1 CODICEFISCALE, 2 PEC and 3 CODICEDESTINATARIO; the index is not
    // checked here.
    QLineEdit *fiscalBox(TFAnagrafica &card, int i) { return card.fiscalGroup()->inputs()[i]; }

    std::unique_ptr<TFElencoAnagrafiche> window;
};

TEST_F(ContactFiscalTest, ShowsAndKeepsTheContactsFiscalData)
{
    onEditor<TFAnagrafica>([&](TFAnagrafica &card) {
        EXPECT_EQ(fiscalBox(card, 0)->text(), QStringLiteral("IT05550001112"));
        EXPECT_EQ(fiscalBox(card, 3)->text(), QStringLiteral("M5UXCR1"));
        // Typed in lower case on purpose: the row read back below must hold NRESTD80A01F205X in
        // capitals.
        QTest::keyClicks(fiscalBox(card, 1), QStringLiteral("nrestd80a01f205x"));
        QTest::keyClicks(fiscalBox(card, 2), QStringLiteral("neri@pec.it"));
        EXPECT_TRUE(card.save());
    });
    window->contacts()->editButton()->click();
    // The two values that were not touched must survive the save beside the two new ones.
    EXPECT_EQ(firstRow(archive(), "SELECT PARTITAIVA, CODICEFISCALE, PEC, CODICEDESTINATARIO FROM "
                                  "TRUBRICAFISCALE WHERE ID = 1"),
              (QVariantList{QStringLiteral("IT05550001112"), QStringLiteral("NRESTD80A01F205X"),
                            QStringLiteral("neri@pec.it"), QStringLiteral("M5UXCR1")}));
}

TEST_F(ContactFiscalTest, RefusesFiscalDataThatCannotBeRight)
{
    // One bad value for each box, each shorter than the full form or, for the PEC, without its
    // "@".
    const struct
    {
        int box;
        const char *text;
    } cases[] = {{0, "IT123"}, {1, "NRESTD80A01"}, {2, "neri-pec.it"}, {3, "M5U"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied on each pass so that the count of one notice below belongs to this case alone.
        user->notices.clear();
        onEditor<TFAnagrafica>([&](TFAnagrafica &card) {
            fiscalBox(card, c.box)->clear();
            QTest::keyClicks(fiscalBox(card, c.box), QString::fromLatin1(c.text));
            EXPECT_FALSE(card.save());
            EXPECT_EQ(user->notices.size(), 1);
            EXPECT_EQ(QApplication::focusWidget(), fiscalBox(card, c.box));
            // After the refusal the card still holds typed text. Marking it clean lets it be
            // cancelled without a question about saving, so the click below can return.
            card.setClean(true);
            card.BAnnullaClick();
        });
        window->contacts()->editButton()->click();
    }
    // Still the values from SetUp, with NULL where nothing was stored: none of the refused saves
    // reached the table.
    EXPECT_EQ(firstRow(archive(), "SELECT PARTITAIVA, CODICEFISCALE, PEC FROM TRUBRICAFISCALE "
                                  "WHERE ID = 1"),
              (QVariantList{QStringLiteral("IT05550001112"), QVariant(), QVariant()}));
}

TEST_F(ContactFiscalTest, GoWithTheirContact)
{
    // The answer has to be queued before the click, because the deletion asks for confirmation.
    user->confirmAnswers.enqueue(true);
    window->contacts()->deleteButton()->click();
    // Polls for up to three seconds for the contact to go, and only then looks at the fiscal
    // table, which must be empty as well.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return firstRow(archive(), "SELECT COUNT(*) FROM TRUBRICA")[0].toInt() == 0; },
        3000));
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TRUBRICAFISCALE")[0].toInt(), 0);
}

} // namespace
