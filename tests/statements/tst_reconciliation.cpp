/*
 * Takes a bank's journal entries through reconciliation on a real archive, and checks both what
 * the objects report and what the tables hold. Entries arrive by hand or from an imported
 * statement; a BankReconciliation loads those of one bank up to a day against a stated balance,
 * rows are ticked, and conclude() writes the outcome. That outcome decides where the next
 * reconciliation starts, which journal changes are refused and whether an import can be undone.
 * Order matters throughout: entries are saved before load(), and ticks are set before conclude().
 */
#include "formats/formats.h"
#include "journalcore/journalstore.h"
#include "journalcore/reconciliationstore.h"
#include "statements/bankreconciliation.h"
#include "statements/importpreview.h"
#include "statements/statementfiles.h"
#include "statements/statementimport.h"
#include "statementsamples.h"
#include "store/dberror.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "support/printers.h"
#include "support/serverfixture.h"

#include <gtest/gtest.h>

using namespace StatementSamples;

namespace {

const QString kBank = QStringLiteral("Banca Popolare");
const QString kOther = QStringLiteral("Cassa Rurale");

// Reads Italian notation, with a dot for thousands and a comma for decimals: "1.000,30" is 100030
// cents. A text that does not parse is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
Money euros(const char *text)
{
    bool ok = false;
    const Money m = Formats::parseMoney(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return m;
}

// The bank of a small business: entries typed by hand and statements imported, then
// reconciled, on a real archive.
class ReconciliationTest : public ArchiveFixture
{
protected:
    // Both banks are in the archive before the session opens, so the session has them from its
    // start. The second bank is there to show that its entries and statements stay out of the
    // first one's.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, ?)", {kOther});
        openSession();
    }

    // Saves through JournalStore rather than by SQL, so the entry meets the same checks as the
    // ones changed later in these tests. Both amounts have to be given, with "0" for the side not
    // used.
    int typeByHand(const QDate &day, const char *in, const char *out, const QString &bank = kBank,
                   const QString &operation = "A mano")
    {
        JournalEntry e;
        e.date = day;
        e.operation = operation;
        e.counterpart = "Generica";
        e.bank = bank;
        e.bankIn = euros(in);
        e.bankOut = euros(out);
        // The ID comes from the saved entry; the tests use it to find the entry's mark in
        // TRICONCILIATI.
        return JournalStore(*dm).save(e).id;
    }

    // Imports the file for the bank with the rows the preview ticks, less `leaveOut`.
    int import(const QByteArray &bytes, const char *name, const QList<int> &leaveOut = {})
    {
        const QString path = write(folder(), QString::fromLatin1(name), bytes);
        const StatementRead read = StatementFiles::read(path, CsvOptions());
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        ImportPreview p(*dm);
        p.build(kBank, path, read);
        // Indexes follow the order of the movements in the file, from 0: {1, 2} drops the second
        // and the third. Rows that the preview did not tick by itself stay unticked, as nothing
        // here ticks them.
        for (const int i : leaveOut)
            p.setTicked(i, false);
        const StatementImport::Result r = StatementImport::write(*dm, p);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The ID ties the import to what is proposed and concluded from it, and is what undo()
        // needs.
        return r.importId;
    }

    // Turns row indexes into operation texts in the order given, so that an expectation also fixes
    // the order of the rows.
    QStringList operations(const BankReconciliation &b, const QVector<int> &rows) const
    {
        QStringList out;
        for (const int i : rows)
            out << b.row(i).entry.operation;
        return out;
    }
    QStringList ticked(const BankReconciliation &b) const
    {
        QStringList out;
        for (int i = 0; i < b.size(); ++i)
            if (b.row(i).ticked)
                out << b.row(i).entry.operation;
        return out;
    }
    // The indexes point into the statement's movements, not into the rows of the reconciliation.
    // The statement is dereferenced only inside the loop, so it is not touched when no movement is
    // missing.
    QStringList missing(const BankReconciliation &b) const
    {
        QStringList out;
        for (const int k : b.movementsNotInJournal())
            out << b.statement()->movements[k].text;
        return out;
    }
    // Writes each mark as ID:cents:reason, in order of ID, with "-" for a null reason, which is a
    // mark still in force. An entry 7 marked for ten cents gives "7:10:-"; a reconciliation
    // without marks gives an empty string.
    QString marksOf(int reconciliation) const
    {
        QStringList out;
        for (const QVariantList &r :
             rows(archive(),
                  "SELECT ID, IMPORTO, COALESCE(MOTIVO, '-') FROM TRICONCILIATI "
                  "WHERE RICONCILIAZIONE = ? ORDER BY ID",
                  {reconciliation}))
            out << QStringLiteral("%1:%2:%3")
                       .arg(r[0].toInt())
                       .arg(r[1].toLongLong())
                       .arg(r[2].toString());
        return out.join(QLatin1Char(' '));
    }
};

// In cents the three entries add up to 10 + 20 - 100030 = -100000, which is exactly the stated
// balance. The test then goes on to April, to see that the concluded balance is carried over and
// the marked entries are not offered again.
TEST_F(ReconciliationTest, ByHandToZeroThenTheNextStartsFromIt)
{
    // Amounts that doubles do not add up exactly.
    const int a = typeByHand(QDate(2024, 3, 1), "0,10", "0", kBank, "Interessi");
    const int b = typeByHand(QDate(2024, 3, 2), "0,20", "0", kBank, "Rimborso");
    const int c = typeByHand(QDate(2024, 3, 10), "0", "1.000,30", kBank, "Affitto");
    // This entry and the next must not be loaded for March: one belongs to the other bank, the
    // other falls after the statement's day. Hence the three rows below.
    typeByHand(QDate(2024, 3, 12), "500", "0", kOther, "Altra banca");
    typeByHand(QDate(2024, 4, 2), "7", "0", kBank, "Dopo l'estratto");

    BankReconciliation first(*dm);
    first.load(kBank, QDate(2024, 3, 31), euros("-1.000,00"));
    EXPECT_EQ(operations(first, {0, 1, 2}), (QStringList{"Interessi", "Rimborso", "Affitto"}));
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.openingBalance(), Money());
    // The difference is the stated balance less the reconciled one. Nothing is ticked and no
    // reconciliation came before, so it is the whole -1.000,00.
    EXPECT_EQ(first.difference(), euros("-1.000,00"));
    for (int i = 0; i < first.size(); ++i)
        first.setTicked(i, true);
    EXPECT_EQ(first.reconciledBalance(), euros("-1.000,00"));
    EXPECT_TRUE(first.difference().isZero());
    const Reconciliation done = first.conclude();
    EXPECT_EQ(done.reconciledBalance, euros("-1.000,00"));
    EXPECT_EQ(done.statementBalance, euros("-1.000,00"));
    EXPECT_TRUE(done.difference().isZero());
    // A mark keeps a signed amount, money in as positive and money out as negative, so the rent of
    // 1.000,30 is stored as -100030.
    EXPECT_EQ(marksOf(done.id),
              QStringLiteral("%1:10:- %2:20:- %3:-100030:-").arg(a).arg(b).arg(c));
    const std::optional<ReconciledMark> mark = ReconciliationStore(*dm).mark(c);
    ASSERT_TRUE(mark);
    EXPECT_EQ(ReconciliationStore::describe(*mark),
              "la riconciliazione di Banca Popolare con l'estratto conto del 31/03/2024");

    BankReconciliation next(*dm);
    // The opening balance of -1.000,00 plus the 7,00 of 2 April gives -993,00, so one tick is
    // enough to close April.
    next.load(kBank, QDate(2024, 4, 30), euros("-993,00"));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next.row(0).entry.operation, "Dopo l'estratto");
    EXPECT_EQ(next.openingBalance(), euros("-1.000,00"));
    EXPECT_EQ(next.previous()->id, done.id);
    next.setTicked(0, true);
    EXPECT_TRUE(next.difference().isZero());
}

// The commission is left unticked in March and so comes up again in April. There the reconciled
// balance is 100,00 - 12,34 = 87,66 against a stated 90,00, and conclude() accepts the remaining
// 2,34.
TEST_F(ReconciliationTest, AcceptedDifferenceIsKeptAndUndoTakesBackTheLastOnly)
{
    typeByHand(QDate(2024, 3, 1), "100", "0", kBank, "Incasso");
    typeByHand(QDate(2024, 3, 3), "0", "12,34", kBank, "Commissioni mai arrivate");
    BankReconciliation first(*dm);
    first.load(kBank, QDate(2024, 3, 31), euros("100"));
    first.setTicked(0, true);
    const Reconciliation one = first.conclude();

    BankReconciliation second(*dm);
    second.load(kBank, QDate(2024, 4, 30), euros("90"));
    // Only the commission is left: the receipt was marked by the first reconciliation.
    ASSERT_EQ(second.size(), 1);
    second.setTicked(0, true);
    EXPECT_EQ(second.difference(), euros("2,34"));
    const Reconciliation two = second.conclude();
    EXPECT_EQ(two.difference(), euros("2,34"));
    // Balances are stored in cents, and PRECEDENTE links to the reconciliation before. That chain
    // is why only the latest one can be undone: each starts from the balance of the one it
    // follows.
    EXPECT_EQ(firstRow(archive(),
                       "SELECT SALDO, RICONCILIATO, PRECEDENTE FROM "
                       "TRICONCILIAZIONI WHERE ID = ?",
                       {two.id}),
              (QVariantList{9000, 8766, one.id}));

    ReconciliationStore store(*dm);
    // undoLast() is told which reconciliation the caller believes to be the last, and throws when
    // the bank's last is another one.
    EXPECT_THROW(store.undoLast(kBank, one.id), ReconciliationConflict);
    store.undoLast(kBank, two.id);
    EXPECT_EQ(store.last(kBank)->id, one.id);
    EXPECT_EQ(store.reconciledBalance(kBank), euros("100"));
    // The commission is free again, while the receipt keeps the mark of the first reconciliation.
    // The late date makes sure that no entry is missed because of its day.
    EXPECT_EQ(store.unreconciled(kBank, QDate(2024, 12, 31)).size(), 1);
    // Undoing removes the marks themselves; it does not keep them with a reason, as happens when a
    // single mark is broken.
    EXPECT_EQ(marksOf(two.id), "");
}

// The statement holds 1250,00 in, 80,50 out and 3,00 out, and closes at 1166,50. The journal has
// the first from the import, the second typed by hand, no trace of the third, and a cheque that
// the bank has not seen. Each of these four must end in its own place.
TEST_F(ReconciliationTest, ImportedCamtFillsItInAndExplainsTheDifferenceBothWays)
{
    // Typed by hand before the statement came: the same payment, booked two days later.
    typeByHand(QDate(2024, 3, 2), "0", "80,50", kBank, "Luce, a mano");
    typeByHand(QDate(2024, 3, 20), "0", "45", kBank, "Assegno non ancora incassato");
    // The opening balance is zero, so that the closing one follows from the three movements alone:
    // 1250.00 - 80.50 - 3.00 = 1166.50.
    const QByteArray balances =
        "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">0.00</Amt>"
        "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-01</Dt></Dt></Bal>"
        "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1166.50</Amt>"
        "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-31</Dt></Dt></Bal>";
    const QByteArray doc = camtDocument(
        "<Stmt><Id>S1</Id><Acct><Id><IBAN>IT60X0542811101000000123456</IBAN></Id></Acct>" +
        balances + camtEntry("1250.00", "CRDT", "2024-03-01", "Saldo fattura 12", "R1") +
        camtEntry("80.50", "DBIT", "2024-03-04", "Bolletta luce", "R2") +
        camtEntry("3.00", "DBIT", "2024-03-05", "Commissioni", "R3") + "</Stmt>");
    // The electricity bill is left out: the journal has it already; so are the fees.
    const int importId = import(doc, "marzo.xml", {1, 2});
    ASSERT_GT(importId, 0);

    // The day and the balance proposed are those of the imported statement's closing balance.
    // Without a statement, as for the other bank, the balance is empty and must not be
    // dereferenced.
    const BankReconciliation::Proposal p = BankReconciliation::propose(*dm, kBank);
    EXPECT_EQ(p.date, QDate(2024, 3, 31));
    EXPECT_EQ(p.balance, euros("1.166,50"));
    EXPECT_EQ(p.importId, importId);
    EXPECT_FALSE(BankReconciliation::propose(*dm, kOther).balance);

    BankReconciliation b(*dm);
    b.load(kBank, p.date, *p.balance);
    // load() has ticked these by itself: the imported entry, and the bill typed by hand, matched
    // to its movement although their dates are two days apart.
    EXPECT_EQ(ticked(b), (QStringList{"Saldo fattura 12", "Luce, a mano"}));
    EXPECT_EQ(operations(b, b.entriesNotInStatement()),
              QStringList{"Assegno non ancora incassato"});
    EXPECT_EQ(missing(b), QStringList{"Commissioni"});
    // The ticked entries make 1250,00 - 80,50 = 1169,50, and 1166,50 - 1169,50 = -3,00: exactly
    // the commission that the journal lacks. The cheque is unticked and does not count.
    EXPECT_EQ(b.difference(), euros("-3"));

    // The movement becomes a journal entry with its own date and bank, and it is ticked at once,
    // as the difference falls to zero without a call to setTicked().
    const JournalEntry added = b.addMovement(b.movementsNotInJournal().first());
    EXPECT_EQ(added.bankOut, euros("3"));
    EXPECT_EQ(added.date, QDate(2024, 3, 5));
    EXPECT_EQ(added.bank, kBank);
    EXPECT_TRUE(b.movementsNotInJournal().isEmpty());
    EXPECT_TRUE(b.difference().isZero());
    const Reconciliation done = b.conclude();
    EXPECT_EQ(done.importId, importId);
    EXPECT_FALSE(BankReconciliation::propose(*dm, kBank).balance); // done with it
    // The cheque is still waiting for a later statement.
    EXPECT_EQ(ReconciliationStore(*dm).unreconciled(kBank, p.date).size(), 1);

    // The import's entries are reconciled now: taking it back would unmake them.
    const QString refused = StatementImport::undo(*dm, importId);
    EXPECT_TRUE(refused.contains("riconciliato")) << refused.toStdString();
}

TEST_F(ReconciliationTest, ThePreviewSaysWhenTheFileDoesNotAddUp)
{
    // Builds the preview of a statement that opens at 100.00 and has one debit of 20.00, so that
    // 80.00 is the only closing balance that follows. Nothing is imported: the warning is there
    // before any row is written.
    const auto preview = [&](const char *closing) {
        const QByteArray doc = camtDocument(
            "<Stmt><Id>S1</Id><Acct><Id><IBAN>IT60X0542811101000000123456</IBAN></Id></Acct>"
            "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">100.00</Amt>"
            "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-01</Dt></Dt></Bal>"
            "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" +
            QByteArray(closing) +
            "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-31</Dt></Dt></Bal>" +
            camtEntry("20.00", "DBIT", "2024-03-04", "Bolletta", "R1") + "</Stmt>");
        const QString path = write(folder(), QStringLiteral("e.xml"), doc);
        ImportPreview p(*dm);
        p.build(kBank, path, StatementFiles::read(path, CsvOptions()));
        return p.balanceWarning();
    };
    EXPECT_EQ(preview("80.00"), "");
    EXPECT_EQ(preview("85.00"),
              "Attenzione: il saldo iniziale dell'estratto conto (€ 100,00 al 01/03/2024) più i "
              "suoi movimenti (-€ 20,00) fa € 80,00, non il saldo finale del file (€ 85,00 al "
              "31/03/2024): al file manca qualche movimento o ne ha di non leggibili.");
}

// With no earlier reconciliation the opening balance is zero, so the two movements, 150,00 -
// 50,00, must reach the closing balance of 100,00 by themselves.
TEST_F(ReconciliationTest, ImportedOfxGivesTheClosingBalance)
{
    const QByteArray sgml =
        ofxSgml(ofxSgmlTransaction("CREDIT", "20240305", "150.00", "F1", "Bonifico") +
                ofxSgmlTransaction("DEBIT", "20240310", "-50.00", "F2", "Spesa"));
    import(sgml, "marzo.ofx");
    const BankReconciliation::Proposal p = BankReconciliation::propose(*dm, kBank);
    EXPECT_EQ(p.date, QDate(2024, 3, 31));
    EXPECT_EQ(p.balance, euros("100"));
    BankReconciliation b(*dm);
    b.load(kBank, p.date, *p.balance);
    EXPECT_EQ(ticked(b), (QStringList{"Bonifico", "Spesa"}));
    EXPECT_TRUE(b.difference().isZero());
}

// A mark certifies an entry's amount, date and bank. Changing any of these, or removing the entry,
// is refused until the mark is released for that entry; then the change and the breaking of the
// mark are written together.
TEST_F(ReconciliationTest, AReconciledEntryChangesOrGoesOnlyOnceItsMarkIsBroken)
{
    const int id = typeByHand(QDate(2024, 3, 1), "100", "0", kBank, "Incasso");
    BankReconciliation b(*dm);
    b.load(kBank, QDate(2024, 3, 31), euros("100"));
    b.setTicked(0, true);
    const Reconciliation done = b.conclude();

    JournalStore journal(*dm);
    const JournalEntry stored = *journal.load(id);
    struct Change
    {
        const char *what;
        std::function<void(JournalEntry &)> apply;
    };
    // Each change touches just one of the protected fields, and the amount moves by a single cent,
    // from 10000 to 10001, so that no tolerance can hide it.
    const Change changes[] = {
        {"amount", [](JournalEntry &e) { e.bankIn = Money::fromCents(10001); }},
        {"date", [](JournalEntry &e) { e.date = e.date.addDays(1); }},
        {"bank", [](JournalEntry &e) { e.bank = kOther; }},
    };
    for (const Change &c : changes) {
        // Starts from the stored entry each time, so that one change does not add to the one
        // before. As every save is refused, `stored` stays a true picture of the archive for the
        // whole loop.
        JournalEntry e = stored;
        c.apply(e);
        EXPECT_TRUE(ReconciliationStore::breaksMark(stored, e)) << c.what;
        try {
            journal.save(e, stored);
            ADD_FAILURE() << c.what << " changed under its mark";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().startsWith("Il movimento è riconciliato"))
                << error.message().toStdString();
        }
    }
    EXPECT_THROW(journal.remove(id, stored), DbError);
    // The operation's text is no part of what the bank stated.
    JournalEntry retitled = stored;
    retitled.operation = "Incasso fattura 3";
    EXPECT_FALSE(ReconciliationStore::breaksMark(stored, retitled));
    // This save goes through, so from here on the state before a change is `retitled`, no longer
    // `stored`.
    journal.save(retitled, stored);

    // Let go for another entry, this one is still refused.
    JournalEntry changed = retitled;
    changed.bankIn = euros("110");
    // The permission is tied to an ID: given for the next one, it does nothing for this entry.
    ReconciliationStore(*dm).allowBreaking(id + 1);
    EXPECT_THROW(journal.save(changed, retitled), DbError);
    // Confirmed: the change written and the mark broken in one transaction.
    ReconciliationStore(*dm).allowBreaking(id);
    {
        // Both stores work on the same write, and nothing stands until commit(). With separate
        // writes, a failure in between could leave a changed entry under an intact mark, or the
        // reverse.
        RecordWrite write(*dm, *dm->TSTPNota);
        JournalStore(*dm, &write).save(changed, retitled);
        ReconciliationStore(*dm, &write).breakAllowed(id, false);
        write.commit();
    }
    // The broken mark stays on record with the amount it had certified, 10000, and now with a
    // reason. It no longer counts: mark() finds none and the bank's reconciled balance goes back
    // to zero.
    EXPECT_EQ(marksOf(done.id), QStringLiteral("%1:10000:MODIFICATO").arg(id));
    EXPECT_FALSE(ReconciliationStore(*dm).mark(id));
    EXPECT_EQ(ReconciliationStore(*dm).reconciledBalance(kBank), Money());
    // Two rows of history: the new title and the new amount. The refused saves left none.
    EXPECT_EQ(firstRow(archive(),
                       "SELECT COUNT(*) FROM TSTORICO WHERE IDPNOTA = ? AND AZIONE = "
                       "'MODIFICATO'",
                       {id})[0]
                  .toInt(),
              2);
    // Unmarked, it can be reconciled again.
    BankReconciliation again(*dm);
    again.load(kBank, QDate(2024, 3, 31), euros("110"));
    ASSERT_EQ(again.size(), 1);
    again.setTicked(0, true);
    EXPECT_NO_THROW(again.conclude());
}

// Two programs reconciling the same bank of one server archive: the second to
// conclude is told, and nothing of its is written.
class SharedReconciliationTest : public SharedSessionFixture
{
};

// The entry is put in by SQL with a fixed ID, so both sessions find the same single row to
// reconcile.
TEST_F(SharedReconciliationTest, TheSecondToConcludeIsTold)
{
    exec(path,
         "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCA, BANCAAVERE) VALUES (101, ?, "
         "'Incasso', ?, 100)",
         {QDate(2024, 3, 1), kBank});
    auto otherUser = std::make_shared<ScriptedDialogs>();
    // A second data module on the same archive, with dialogs of its own, stands for the other
    // workstation.
    TDM other(folder(), otherUser);
    ASSERT_NO_THROW(openAllViews(other, archive()));
    BankReconciliation mine(*dm);
    BankReconciliation theirs(other);
    // Both load before either concludes, so each sees the entry as free. If the second loaded
    // after the first had concluded, there would be no conflict to detect.
    mine.load(kBank, QDate(2024, 3, 31), euros("100"));
    theirs.load(kBank, QDate(2024, 3, 31), euros("100"));
    mine.setTicked(0, true);
    theirs.setTicked(0, true);
    theirs.conclude();
    try {
        mine.conclude();
        ADD_FAILURE() << "both concluded";
    } catch (const ReconciliationConflict &e) {
        EXPECT_TRUE(e.message().contains("un'altra postazione ha riconciliato la stessa banca"))
            << e.message().toStdString();
    }
    // One reconciliation and one mark: the refused conclude() left neither of its own behind.
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*) FROM TRICONCILIAZIONI")[0].toInt(), 1);
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*) FROM TRICONCILIATI")[0].toInt(), 1);
}

} // namespace
