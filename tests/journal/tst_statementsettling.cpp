/*
 * Tests how the movements of a bank statement are paired with open due dates and what happens to
 * both when the import is written, taken back or refused. The fixture fills an archive with four
 * due dates. Each test then builds a preview from movements made in memory, sets counterparts,
 * lets the settling step propose matches, and writes the import with that same step. The proposal
 * only marks preview rows with a due date's ID. Completed flags and payment rows change at the
 * write, so the tests read them back from the tables afterwards.
 */
#include "journal/importrowsmodel.h"
#include "journal/statementsettling.h"
#include "paymentscore/duedatepayments.h"
#include "statements/importpreview.h"
#include "statements/statementimport.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

namespace {

const QString kBank = QStringLiteral("Banca Popolare");
// Due dates and movements share this one day, so the date never tells two candidates apart.
const QDate kDay = QDate::currentDate().addDays(-3);

// Cents are signed and a payment out is negative: -8420 stands for the 84.20 of due date 10.
StatementMovement movement(qint64 cents, const QString &text, int line)
{
    StatementMovement m;
    m.booking = kDay;
    m.cents = cents;
    m.text = text;
    m.line = line;
    return m;
}

} // namespace

// A bank statement settling the due dates it pays, on a real archive.
class StatementSettlingTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (1, 'Enel')");
        // Adds an open due date (COMPLETATO 0). The amount is positive and in whole units with
        // decimals, unlike the signed cents of a movement.
        const auto due = [&](int id, const char *description, const char *counterpart,
                             double amount) {
            exec(archive(),
                 "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
                 "VALUES (?, ?, ?, ?, 0, ?)",
                 {id, description, counterpart, kDay, amount});
        };
        due(10, "Bolletta luce", "Enel", 84.20);
        due(11, "Fattura n. 2026/118", "Tipografia Neri", 250);
        // This due date and the next agree in counterpart, amount and day, so a movement of -40000
        // cents fits both and the choice falls to the user.
        due(12, "Rata leasing", "Leasing Spa", 400);
        due(13, "Rata mutuo", "Leasing Spa", 400);
        openSession();
    }

    // Ordered by ID, so positions 0 to 3 stand for due dates 10 to 13.
    QVariantList completed()
    {
        QVariantList out;
        for (const QVariantList &r :
             rows(archive(), "SELECT COMPLETATO FROM TSCADENZE WHERE ID >= 10 ORDER BY ID"))
            out << r[0];
        return out;
    }
};

TEST_F(StatementSettlingTest, MovementsSettleTheDueDatesTheyMatch)
{
    StatementRead read;
    read.format = QStringLiteral("CSV");
    read.movements = {
        movement(-8420, "SDD ENEL ENERGIA bolletta", 1),          // amount and counterpart
        movement(-25000, "BONIFICO A TIPOGRAFIA FT 2026/118", 2), // amount and number
        movement(-40000, "ADDEBITO RATA", 3),                     // two equal matches
        movement(-9999, "COMMISSIONI", 4),                        // none
    };
    ImportPreview preview(*dm);
    preview.build(kBank, QStringLiteral("estratto.csv"), read);
    // Counterparts are set before the proposal, which matches on them. Row 1 gets none and is
    // found by its amount and the number 2026/118 in its text.
    preview.setCounterpart(0, QStringLiteral("Enel"));
    preview.setCounterpart(2, QStringLiteral("Leasing Spa"));
    // Of the two rates, the first is declined and the second taken.
    user->confirmAnswers << false << true;
    // The answers must be queued before this call. Both questions concern row 2; rows 0 and 1 have
    // a single match each and are paired without asking.
    StatementSettling::propose(preview);

    ASSERT_EQ(user->confirmations.size(), 2);
    EXPECT_TRUE(user->confirmations[0].contains("Rata leasing")) << user->confirmations[0];
    EXPECT_TRUE(user->confirmations[1].contains("Rata mutuo")) << user->confirmations[1];
    EXPECT_EQ(preview.row(0).settles, 10);
    EXPECT_EQ(preview.row(1).settles, 11);
    EXPECT_EQ(preview.row(2).settles, 13);
    // Zero means that the row settles no due date.
    EXPECT_EQ(preview.row(3).settles, 0);
    ImportRowsModel model(preview);
    EXPECT_TRUE(model.stateText(0).startsWith(
        QStringLiteral("salda: %1 Bolletta luce - Enel").arg(kDay.toString("dd/MM/yyyy"))))
        << model.stateText(0);
    EXPECT_EQ(model.stateText(3), "");

    // Only the ticked rows settle theirs.
    preview.setTicked(2, false);
    const StatementImport::Result result =
        StatementImport::write(*dm, preview, {}, StatementSettling::step());
    ASSERT_EQ(result.error, "");
    // Due date 12 was declined at the question; 13 was accepted, but its row is no longer ticked,
    // so both stay open.
    EXPECT_EQ(completed(), QVariantList({1, 1, 0, 0}));
    EXPECT_EQ(rows(archive(), "SELECT P.SCADENZA, N.DESCRIZIONE FROM TPAGAMENTI P JOIN TPNOTA N "
                              "ON N.ID = P.MOVIMENTO ORDER BY P.SCADENZA"),
              QList<QVariantList>(
                  {{10, "SDD ENEL ENERGIA bolletta"}, {11, "BONIFICO A TIPOGRAFIA FT 2026/118"}}));

    // The import taken back: its entries go, and the due dates they settled are open.
    const QString undone =
        StatementImport::undo(*dm, result.importId, [this](RecordWrite &write, int entry) {
            // Runs with the undo's own write and the ID of an entry being removed; it reopens the
            // due date and drops its payment row.
            DueDatePayments(*dm, write).entryRemoved(entry);
        });
    EXPECT_EQ(undone, "");
    EXPECT_EQ(completed(), QVariantList({0, 0, 0, 0}));
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TPAGAMENTI")[0][0].toInt(), 0);
}

// A due date completed since the file was read refuses the whole import: no entry is
// written without the due date it was to settle.
TEST_F(StatementSettlingTest, ADueDateCompletedMeanwhileRefusesTheImport)
{
    StatementRead read;
    read.format = QStringLiteral("CSV");
    read.movements = {movement(-8420, "SDD ENEL", 1), movement(-1000, "ALTRO", 2)};
    ImportPreview preview(*dm);
    preview.build(kBank, QStringLiteral("estratto.csv"), read);
    preview.setCounterpart(0, QStringLiteral("Enel"));
    StatementSettling::propose(preview);
    ASSERT_EQ(preview.row(0).settles, 10);
    // Completed only after the proposal, so the preview still holds 10 and the conflict comes to
    // light during the write.
    exec(archive(), "UPDATE TSCADENZE SET COMPLETATO = 1 WHERE ID = 10");
    const int entries = rows(archive(), "SELECT COUNT(*) FROM TPNOTA")[0][0].toInt();

    const StatementImport::Result result =
        StatementImport::write(*dm, preview, {}, StatementSettling::step());
    EXPECT_TRUE(result.error.contains("La scadenza è già completata: ")) << result.error;
    // The movement of -1000 has no due date to settle, yet it is not written either: the count
    // stays as it was before the import.
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TPNOTA")[0][0].toInt(), entries);
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TPAGAMENTI")[0][0].toInt(), 0);
}
