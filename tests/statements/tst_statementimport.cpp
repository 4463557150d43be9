/*
 * Follows statement files through their import into the journal: a file is read, a preview decides
 * row by row what is present, probable, closed or unreadable, and write() stores the ticked rows
 * together with a record of the import. Later previews recognise movements through that record,
 * and undo() uses it to take an import back. A preview is a picture of the archive when it was
 * built, so several tests change the archive between preview and write to see the whole import
 * refused. Results are mostly read back by SQL.
 */
#include "journalcore/closedperiod.h"
#include "statements/importpreview.h"
#include "statements/statementfiles.h"
#include "statements/statementimport.h"
#include "statementsamples.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StatementSamples;

namespace {

const QString kBank = QStringLiteral("Banca Popolare");
const QString kOther = QStringLiteral("Cassa Rurale");

// Statement imports on a real archive: read, previewed, written, read back.
class StatementImportTest : public ArchiveFixture
{
protected:
    // The banks are written before the session opens, so that it has them from its start. The
    // second one serves to show that duplicates, proposals and CSV layouts are kept apart by bank.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, ?)", {kOther});
        openSession();
    }

    // A name used twice in a test writes to the same path again, which is how a repeated download
    // is imitated.
    QString file(const char *name, const QByteArray &bytes)
    {
        return write(folder(), QString::fromLatin1(name), bytes);
    }
    // The preview of a file for a bank, as the window builds it.
    std::unique_ptr<ImportPreview> preview(const QString &path, const QString &bank = kBank,
                                           const CsvOptions &csv = CsvOptions())
    {
        auto p = std::make_unique<ImportPreview>(*dm);
        const StatementRead r = StatementFiles::read(path, csv);
        // A failed read is reported but does not stop the helper, which has a preview to return;
        // the test's own checks then fail as well.
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        p->build(bank, path, r);
        return p;
    }
    // Tests pick columns by position: 1 is the text, 3 money in, 4 money out, 11 the ID. Rows come
    // by date and then by ID, so an older entry typed by hand precedes the imported ones.
    QList<QVariantList> journal() const
    {
        return rows(archive(), "SELECT DATA, DESCRIZIONE, BANCA, BANCAAVERE, BANCADARE, GRUPPO, "
                               "CONTROPARTE, CASSAAVERE, CASSADARE, FUORICASSA, TIPO, ID "
                               "FROM TPNOTA ORDER BY DATA, ID");
    }
    // The table's name is joined into the statement because SQL takes no parameter in that place;
    // callers pass only literals.
    int count(const char *table) const
    {
        return firstRow(archive(),
                        QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))[0]
            .toInt();
    }
    // A statement of March: two movements with the bank's reference, one without.
    QString march()
    {
        // Many tests count on this order: row 0 is 1250.00 in with REF-1, row 1 is 80.50 out with
        // REF-2, row 2 is 3.00 out without a reference.
        return file(
            "marzo.xml",
            camtDocument(camtStatement(
                "S1", camtEntry("1250.00", "CRDT", "2024-03-01", "Saldo fattura 12", "REF-1",
                                "BOOK", "Studio Rossi") +
                          camtEntry("80.50", "DBIT", "2024-03-04", "Bolletta luce", "REF-2") +
                          camtEntry("3.00", "DBIT", "2024-03-05", "Commissioni"))));
    }
    // Inserts by SQL with an ID chosen by the test, past the import and the journal's own code. An
    // empty category or counterpart is stored as null, not as an empty text.
    void typeByHand(int id, const QDate &day, const QString &bank, double in, double out,
                    const QString &operation = QStringLiteral("Scritto a mano"),
                    const QString &category = QString(), const QString &counterpart = QString())
    {
        exec(archive(),
             "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCA, BANCAAVERE, BANCADARE, GRUPPO, "
             "CONTROPARTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {id, day, operation, bank, in, out, category.isEmpty() ? QVariant() : category,
              counterpart.isEmpty() ? QVariant() : counterpart});
    }
};

TEST_F(StatementImportTest, CamtBecomesJournalEntriesInOneGo)
{
    // The highest ID is 7, so the three imported entries must get 8, 9 and 10.
    typeByHand(7, QDate(2023, 12, 1), kOther, 1, 0);
    auto p = preview(march());
    ASSERT_EQ(p->size(), 3);
    EXPECT_EQ(p->tickedCount(), 3);
    const StatementImport::Result r = StatementImport::write(*dm, *p);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 0);

    const auto entries = journal();
    ASSERT_EQ(entries.size(), 4);
    // Entries as the editor saves them: zeros in the other amounts, "Generica" and the
    // predefined category where nothing was proposed, IDs after the highest.
    EXPECT_EQ(entries[1],
              (QVariantList{QDate(2024, 3, 1), "Studio Rossi - Saldo fattura 12", kBank, 1250.0,
                            0.0, "Varie", "Generica", 0.0, 0.0, 0.0, QVariant(), qlonglong(8)}));
    EXPECT_EQ(entries[2][3], 0.0);
    EXPECT_EQ(entries[2][4], 80.5);
    EXPECT_EQ(entries[3][1], "Commissioni");
    EXPECT_EQ(entries[3][11], qlonglong(10));
    EXPECT_EQ(count("TIMPORTAZIONI"), 1);
    // The movement without a bank reference is recorded too, with a null one; without that record
    // a second import could not recognise it.
    EXPECT_EQ(rows(archive(), "SELECT RIFERIMENTO FROM TIMPORTATI ORDER BY ID"),
              (QList<QVariantList>{{"REF-1"}, {"REF-2"}, {QVariant()}}));
}

// Once written, the movements are known for their bank, and a second preview of the same file has
// nothing left to tick.
TEST_F(StatementImportTest, SameFileTwiceImportsNothingTheSecondTime)
{
    const QString path = march();
    ASSERT_TRUE(StatementImport::write(*dm, *preview(path)).error.isEmpty());
    auto again = preview(path);
    EXPECT_EQ(again->presentCount(), 3);
    EXPECT_EQ(again->tickedCount(), 0);
    EXPECT_FALSE(again->setTicked(0, true)); // "già presente" cannot be ticked
    const StatementImport::Result r = StatementImport::write(*dm, *again);
    // Writing a preview without any ticked row is an error, not an import of zero movements.
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(journal().size(), 3);
    // The same movements are new for another bank.
    EXPECT_EQ(preview(path, kOther)->presentCount(), 0);
}

TEST_F(StatementImportTest, OverlappingStatementImportsOnlyTheNewMovements)
{
    ASSERT_TRUE(StatementImport::write(*dm, *preview(march())).error.isEmpty());
    // The next download repeats the last days, the movement without reference too.
    const QString april =
        file("aprile.xml",
             camtDocument(camtStatement(
                 "S2", camtEntry("80.50", "DBIT", "2024-03-04", "Bolletta luce", "REF-2") +
                           camtEntry("3.00", "DBIT", "2024-03-05", "Commissioni") +
                           camtEntry("3.00", "DBIT", "2024-03-05", "Commissioni") +
                           camtEntry("99.00", "CRDT", "2024-04-02", "Rimborso", "REF-4"))));
    // REF-2 is known by its reference and one commission by its content. Content is matched by
    // count: one commission imported before covers one of the two in this file, and the other is
    // offered as new.
    auto p = preview(april);
    QList<bool> present;
    for (const ImportRow &row : p->rows())
        present << row.present;
    // Two equal commissions on one day: one was imported, the second is new.
    EXPECT_EQ(present, (QList<bool>{true, true, false, false}));
}

// A hand-typed entry carries no import record, so the match can only be a guess from bank, date,
// amount and direction. It therefore unticks the row without locking it.
TEST_F(StatementImportTest, EntryTypedByHandMakesAProbableDuplicateOnlyForItsBank)
{
    // Only this entry matches a row, the bill of 4 March. The next has the right amount on the
    // wrong bank, and the third has the 1250.00 as money out instead of in.
    typeByHand(1, QDate(2024, 3, 4), kBank, 0, 80.5);
    typeByHand(2, QDate(2024, 3, 5), kOther, 0, 3);
    typeByHand(3, QDate(2024, 3, 1), kBank, 0, 1250); // out, not in
    auto p = preview(march());
    QList<bool> probable;
    QList<bool> ticked;
    for (const ImportRow &row : p->rows()) {
        probable << row.probable;
        ticked << row.ticked;
        // Present is kept for movements with a record of import; a likeness to a typed entry is
        // never enough for it.
        EXPECT_FALSE(row.present);
    }
    EXPECT_EQ(probable, (QList<bool>{false, true, false}));
    EXPECT_EQ(ticked, (QList<bool>{true, false, true}));
    // The user knows better: a second bill of the same amount on that day.
    EXPECT_TRUE(p->setTicked(1, true));
    ASSERT_TRUE(StatementImport::write(*dm, *p).error.isEmpty());
    // Three typed by hand and three imported, the ticked bill among them.
    EXPECT_EQ(journal().size(), 6);
}

// Two coffees of one day and amount, each with its own reference: the one imported
// before stands only for itself.
TEST_F(StatementImportTest, MovementsWithReferencesAreMatchedByReferenceOnly)
{
    // Everything but the reference is equal in the two files, so only the reference can tell the
    // movements apart.
    auto coffee = [this](const char *name, const char *reference) {
        return file(name, camtDocument(camtStatement("S", camtEntry("1.20", "DBIT", "2024-03-04",
                                                                    "Bar Centrale", reference))));
    };
    ASSERT_TRUE(
        StatementImport::write(*dm, *preview(coffee("primo.xml", "CAFFE-1"))).error.isEmpty());
    auto second = preview(coffee("secondo.xml", "CAFFE-2"));
    ASSERT_EQ(second->size(), 1);
    EXPECT_FALSE(second->row(0).present);
    // Not even probable: the equal entry in the journal belongs to the import of CAFFE-1, so it is
    // accounted for already.
    EXPECT_FALSE(second->row(0).probable);
    EXPECT_TRUE(second->row(0).ticked);
    ASSERT_TRUE(StatementImport::write(*dm, *second).error.isEmpty());
    EXPECT_EQ(journal().size(), 2);
    // The first file is still recognised after the second was imported, so the two records have
    // not replaced each other.
    EXPECT_EQ(preview(coffee("primo.xml", "CAFFE-1"))->presentCount(), 1);
}

// A debit and its reversal carrying one bank reference are two movements; the
// collision of a key with an import made meanwhile is told as what it is.
TEST_F(StatementImportTest, OneReferenceOnADebitAndItsReversal)
{
    // The reference alone cannot be the key of a movement here: SVC-9 stands on two opposite
    // amounts, and LOT-1 on two rows equal in every respect. All four have to be written.
    const QString path =
        file("storno.xml",
             camtDocument(camtStatement(
                 "S", camtEntry("45.00", "DBIT", "2024-03-04", "Addebito SDD", "SVC-9") +
                          camtEntry("45.00", "CRDT", "2024-03-05", "Storno addebito SDD", "SVC-9") +
                          camtEntry("2.00", "DBIT", "2024-03-05", "Commissione", "LOT-1") +
                          camtEntry("2.00", "DBIT", "2024-03-05", "Commissione", "LOT-1"))));
    // Both previews are built before anything is written, so both offer all four rows. Built after
    // the first write, the other would show them as present and there would be no collision.
    auto first = preview(path);
    auto meanwhile = preview(path);
    ASSERT_EQ(first->tickedCount(), 4);
    const StatementImport::Result r = StatementImport::write(*dm, *meanwhile);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(rows(archive(), "SELECT BANCADARE, BANCAAVERE FROM TPNOTA ORDER BY ID"),
              (QList<QVariantList>{{45.0, 0.0}, {0.0, 45.0}, {2.0, 0.0}, {2.0, 0.0}}));
    EXPECT_EQ(preview(path)->presentCount(), 4);
    // The preview read before that import offers the same movements.
    const StatementImport::Result late = StatementImport::write(*dm, *first);
    // The message names the first movement that collides, with its date, signed amount and
    // reference, and the file it came from.
    EXPECT_TRUE(late.error.contains("il movimento del 04/03/2024 di -€ 45,00 (riferimento della "
                                    "banca SVC-9) risulta già importato"))
        << late.error.toStdString();
    EXPECT_TRUE(late.error.contains("dal file \"storno.xml\"")) << late.error.toStdString();
    // The earlier import was made from this same session, so the message must not put it down to
    // another workstation.
    EXPECT_FALSE(late.error.contains("altra postazione"));
    // The late import is refused as a whole and adds no entry to the four.
    EXPECT_EQ(journal().size(), 4);
}

// Archives imported with the key of the reference alone keep their movements known.
TEST_F(StatementImportTest, MovementsImportedUnderTheOldKeysAreStillPresent)
{
    // The records are put in by SQL because they use a form of key that write() need not produce
    // any longer. Previews have to look for it as well, or these movements would be offered a
    // second time.
    typeByHand(1, QDate(2024, 3, 1), kBank, 1250, 0, "Studio Rossi - Saldo fattura 12");
    // The entry now says 99.00 while the statement says 80.50. It is still present, since the
    // recorded key decides and not the entry's current content.
    typeByHand(2, QDate(2024, 3, 4), kBank, 0, 99); // changed by hand since its import
    exec(archive(),
         "INSERT INTO TIMPORTAZIONI (ID, DATA, BANCA, NOMEFILE, FORMATO, IMPORTATI, "
         "SCARTATI) VALUES (1, '2024-03-06 10:00:00', ?, 'marzo.xml', 'CAMT.053', 2, 1)",
         {kBank});
    exec(archive(),
         "INSERT INTO TIMPORTATI (IMPORTAZIONE, ID, CHIAVE, RIFERIMENTO) VALUES (1, 1, ?, 'REF-1')",
         {"8b67f134969bcad8094473834b8342aa93f9ce76"}); // SHA-1 of "Banca Popolare\nR|REF-1"
    exec(archive(),
         "INSERT INTO TIMPORTATI (IMPORTAZIONE, ID, CHIAVE, RIFERIMENTO) VALUES (1, 2, ?, 'REF-2')",
         {"90c02f068f68a9c56ece97a45b5488f9b24687a3"});
    auto p = preview(march());
    QList<bool> present;
    for (const ImportRow &row : p->rows())
        present << row.present;
    EXPECT_EQ(present, (QList<bool>{true, true, false}));
    EXPECT_EQ(p->tickedCount(), 1);
    ASSERT_TRUE(StatementImport::write(*dm, *p).error.isEmpty());
    // The two entries already there and the commission, the only row left ticked.
    EXPECT_EQ(journal().size(), 3);
}

// Proposals are looked up in two steps: earlier entries of the same bank with a similar text give
// category and counterpart, and a contact's name found in the text gives the counterpart alone.
TEST_F(StatementImportTest, ProposalsComeFromTheBanksLastEntryAndFromContactNames)
{
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (1, 'Studio Rossi')");
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (2, 'Enel')");
    // Three candidates for the electricity bill: this one is older, the third is newer but of
    // another bank, so the second must win. Its text differs in case and in "02/2023", and neither
    // may prevent the match.
    typeByHand(1, QDate(2023, 1, 10), kBank, 0, 70, "Bolletta luce", "Affitti", "Vecchio");
    typeByHand(2, QDate(2023, 2, 10), kBank, 0, 75, "BOLLETTA LUCE 02/2023", "Utenze",
               "Enel Energia");
    typeByHand(3, QDate(2023, 3, 10), kOther, 0, 75, "Bolletta luce", "Stipendi", "Altra");
    auto p = preview(march());
    // The most recent entry of the bank whose text matches, numbers aside.
    EXPECT_EQ(p->row(1).category, "Utenze");
    EXPECT_EQ(p->row(1).counterpart, "Enel Energia");
    // A contact named in the text.
    EXPECT_EQ(p->row(0).category, "");
    EXPECT_EQ(p->row(0).counterpart, "Studio Rossi");
    // Nothing matches: nothing proposed, the editor's defaults written.
    EXPECT_EQ(p->row(2).category, "");
    EXPECT_EQ(p->row(2).counterpart, "");
    // A category set in the preview is written as it is, while the counterpart left empty still
    // becomes "Generica".
    p->setCategory(2, QStringLiteral("Spese bancarie"));
    p->setTicked(0, false);
    ASSERT_TRUE(StatementImport::write(*dm, *p).error.isEmpty());
    // IDs above 3 are the imported entries. Row 0 was unticked, so there are two.
    EXPECT_EQ(rows(archive(), "SELECT GRUPPO, CONTROPARTE FROM TPNOTA WHERE ID > 3 ORDER BY ID"),
              (QList<QVariantList>{{"Utenze", "Enel Energia"}, {"Spese bancarie", "Generica"}}));
}

// Undo compares each entry with what was imported and works on the whole import or not at all, so
// that nobody's later work is lost.
TEST_F(StatementImportTest, UndoTakesTheWholeImportBackUnlessAnEntryChanged)
{
    const QString path = march();
    const StatementImport::Result first = StatementImport::write(*dm, *preview(path));
    ASSERT_TRUE(first.error.isEmpty());
    const auto last = StatementImport::lastImport(*dm, kBank);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->id, first.importId);
    EXPECT_EQ(last->entries, 3);
    EXPECT_EQ(last->fileName, "marzo.xml");
    EXPECT_FALSE(StatementImport::lastImport(*dm, kOther).has_value());

    // A changed category keeps the import where it is.
    exec(archive(), "UPDATE TPNOTA SET GRUPPO = 'Utenze' WHERE DESCRIZIONE = 'Bolletta luce'");
    const QString refused = StatementImport::undo(*dm, first.importId);
    EXPECT_TRUE(refused.contains("1 dei suoi 3 movimenti")) << refused;
    EXPECT_EQ(journal().size(), 3);
    // Putting the old category back is enough to allow the undo: what counts is the entry's
    // present content, not the fact that it was once changed.
    exec(archive(), "UPDATE TPNOTA SET GRUPPO = 'Varie' WHERE DESCRIZIONE = 'Bolletta luce'");

    // An entry typed after the import belongs to no import, so it neither blocks the undo nor goes
    // with it.
    typeByHand(50, QDate(2024, 3, 9), kBank, 5, 0);
    EXPECT_EQ(StatementImport::undo(*dm, first.importId), "");
    const auto left = journal();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][1], "Scritto a mano");
    // The import's own records go with its entries. If they stayed, the next preview would still
    // call the movements present.
    EXPECT_EQ(count("TIMPORTAZIONI"), 0);
    EXPECT_EQ(count("TIMPORTATI"), 0);
    // Taken back, the statement can be imported again.
    EXPECT_EQ(preview(path)->tickedCount(), 3);
}

TEST_F(StatementImportTest, DeletedEntryKeepsTheImportFromBeingTakenBack)
{
    const StatementImport::Result first = StatementImport::write(*dm, *preview(march()));
    exec(archive(), "DELETE FROM TPNOTA WHERE DESCRIZIONE = 'Commissioni'");
    // A missing entry counts as a change, like an edited one, and the two that remain are left in
    // place.
    EXPECT_FALSE(StatementImport::undo(*dm, first.importId).isEmpty());
    EXPECT_EQ(journal().size(), 2);
}

TEST_F(StatementImportTest, EngineRefusalWritesNothingAndSaysWhy)
{
    // What a closed period does: the engine refuses entries before a day.
    exec(archive(), "CREATE EXCEPTION TEST_CHIUSO 'Periodo chiuso: scrittura rifiutata'");
    // The entries of 1 and 4 March are refused and that of 5 March would pass. None may remain, so
    // the import has to be one transaction.
    exec(archive(), "CREATE TRIGGER TEST_CHIUSURA FOR TPNOTA BEFORE INSERT AS BEGIN "
                    "IF (NEW.DATA < '2024-03-05') THEN EXCEPTION TEST_CHIUSO; END");
    // Ends the journal's transaction after the schema has changed, so that the statements that
    // follow run in one begun later.
    dm->TSTPNota->commit();
    const StatementImport::Result r = StatementImport::write(*dm, *preview(march()));
    EXPECT_TRUE(r.error.contains("nessun movimento è stato scritto")) << r.error;
    EXPECT_TRUE(r.error.contains("Periodo chiuso")) << r.error;
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(journal().size(), 0);
    EXPECT_EQ(count("TIMPORTAZIONI"), 0);
    EXPECT_EQ(count("TIMPORTATI"), 0);
    // The journal's transaction goes on; what it writes next is no import.
    exec(archive(), "CREATE TABLE TEST_STORIA (ID INTEGER, AZIONE VARCHAR(40))");
    exec(archive(), "CREATE TRIGGER TEST_STORIA_INS FOR TPNOTA AFTER INSERT AS BEGIN "
                    "INSERT INTO TEST_STORIA VALUES (NEW.ID, "
                    "RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE')); END");
    // Written in the journal's own transaction, outside any import. A null action shows that the
    // refused import did not leave its label behind for the next write.
    Query::run(*dm->TSTPNota,
               "INSERT INTO TPNOTA (ID, DATA, BANCADARE) VALUES (5, '2024-06-01', 1)");
    dm->TSTPNota->commit();
    EXPECT_EQ(rows(archive(), "SELECT ID, AZIONE FROM TEST_STORIA"),
              (QList<QVariantList>{{5, QVariant()}}));
}

// The closing date is checked at three points: by undo(), by the preview for each row, and by the
// archive at the moment of writing.
TEST_F(StatementImportTest, ClosedPeriodRefusesTheImportAndItsUndoInItsOwnWords)
{
    const QString path = march();
    const StatementImport::Result first = StatementImport::write(*dm, *preview(path));
    ASSERT_TRUE(first.error.isEmpty());
    // The first imported entry, of 1 March, now lies in the closed days, and that one alone is
    // enough to refuse the undo.
    ClosedPeriod(*dm).setClosedUpTo(QDate(2024, 3, 2));
    // Taking back would delete entries of the closed days.
    const QString undo = StatementImport::undo(*dm, first.importId);
    EXPECT_TRUE(undo.contains("Il periodo fino al 02/03/2024 è chiuso")) << undo;
    EXPECT_EQ(journal().size(), 3);
    EXPECT_EQ(count("TIMPORTATI"), 3);
    // A statement reaching into the closed days: its preview leaves those rows out,
    // saying why, and the rest is imported.
    const QString april =
        file("aprile.xml", camtDocument(camtStatement(
                               "S", camtEntry("5.00", "DBIT", "2024-03-01", "Tardiva", "L1") +
                                        camtEntry("6.00", "DBIT", "2024-04-01", "Aprile", "L2"))));
    auto shown = preview(april);
    EXPECT_EQ(shown->row(0).closedReason, "periodo chiuso (fino al 02/03/2024)");
    EXPECT_FALSE(shown->row(0).ticked);
    // A closed row cannot be ticked by the user, unlike a probable duplicate.
    EXPECT_FALSE(shown->setTicked(0, true));
    EXPECT_TRUE(shown->row(1).closedReason.isEmpty());
    EXPECT_TRUE(shown->row(1).ticked);
    // Closed further while the preview was open: the archive refuses it whole.
    ClosedPeriod(*dm).setClosedUpTo(QDate(2024, 4, 1));
    StatementImport::Result r = StatementImport::write(*dm, *shown);
    EXPECT_TRUE(r.error.contains("Il periodo fino al 01/04/2024 è chiuso")) << r.error;
    EXPECT_EQ(journal().size(), 3);
    ClosedPeriod(*dm).setClosedUpTo(QDate(2024, 3, 2));
    // A new preview is built under the restored date, and only the April movement joins the three
    // of March.
    r = StatementImport::write(*dm, *preview(april));
    EXPECT_TRUE(r.error.isEmpty()) << r.error;
    EXPECT_EQ(journal().size(), 4);
    EXPECT_EQ(count("TIMPORTAZIONI"), 2);
}

// The action is a variable of the database transaction, set by the import and read by triggers.
// This trigger copies it beside each new ID, which makes it visible from outside.
TEST_F(StatementImportTest, EntriesAreWrittenWithTheImportedActionInTheirTransaction)
{
    exec(archive(), "CREATE TABLE TEST_STORIA (ID INTEGER, AZIONE VARCHAR(40))");
    exec(archive(), "CREATE TRIGGER TEST_STORIA_INS FOR TPNOTA AFTER INSERT AS BEGIN "
                    "INSERT INTO TEST_STORIA VALUES (NEW.ID, "
                    "RDB$GET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE')); END");
    dm->TSTPNota->commit();
    ASSERT_TRUE(StatementImport::write(*dm, *preview(march())).error.isEmpty());
    // Inserted outside the import, so it must carry no action.
    typeByHand(99, QDate(2024, 5, 1), kBank, 1, 0);
    EXPECT_EQ(rows(archive(), "SELECT ID, AZIONE FROM TEST_STORIA ORDER BY ID"),
              (QList<QVariantList>{
                  {1, "IMPORTATO"}, {2, "IMPORTATO"}, {3, "IMPORTATO"}, {99, QVariant()}}));
}

TEST_F(StatementImportTest, LongAndForeignTextsAreCutAndReplacedVisibly)
{
    // The text is UTF-8, where the accented letter takes two bytes but counts as one character.
    // That makes 15 + 300 = 315 characters, well over the width of the column.
    const QByteArray longText = "Bonifico Erd\xc5\x91s " + QByteArray(300, 'x');
    auto p = preview(file(
        "lungo.xml", camtDocument(camtStatement(
                         "S", camtEntry("1234567.89", "CRDT", "2024-03-01", longText, "L-1")))));
    ASSERT_EQ(p->size(), 1);
    EXPECT_TRUE(p->row(0).cut);
    EXPECT_EQ(p->row(0).operation.size(), ImportPreview::kOperationWidth);
    // Each replaced character is listed for the user with its substitute, so that the change is
    // not silent.
    EXPECT_EQ(p->replacedCharacters(), QStringList{QStringLiteral("ő → o")});
    ASSERT_TRUE(StatementImport::write(*dm, *p).error.isEmpty());
    const auto entries = journal();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0][1].toString().startsWith("Bonifico Erdos xxx"));
    // 60 of the 315 characters are cut, and the stored text fills the width exactly.
    EXPECT_EQ(entries[0][1].toString().size(), 255);
    EXPECT_EQ(entries[0][3], 1234567.89);
}

TEST_F(StatementImportTest, TheLargestAmountComesBackToTheCent)
{
    const StatementImport::Result r = StatementImport::write(
        *dm, *preview(file("massimo.xml", camtDocument(camtStatement(
                                              "S", camtEntry("8999999999999.99", "DBIT",
                                                             "2024-03-01", "Massimo", "M-1"))))));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const QVariant out = firstRow(archive(), "SELECT BANCADARE FROM TPNOTA")[0];
    // The column comes back as a double. At this size neighbouring doubles are about 0.002 apart,
    // finer than a cent, so rounding to whole cents recovers the exact figure. Truncating could
    // lose one.
    EXPECT_EQ(std::llround(out.toDouble() * 100.0), 899999999999999);
    // Undo compares amounts too, so a cent lost on the way would make the entry look changed and
    // be refused here.
    EXPECT_EQ(StatementImport::undo(*dm, r.importId), "");
}

TEST_F(StatementImportTest, CsvLayoutIsKeptPerBank)
{
    const QByteArray bytes = italianCsv("01/03/2024;01/03/2024;Bonifico;;10,00\r\n");
    CsvOptions o = CsvOptions::guess(bytes);
    // The date format is set explicitly, so the test does not depend on what guess() makes of a
    // single row, where 01/03 could be read in either order.
    o.dateFormat = QStringLiteral("dd/MM/yyyy");
    EXPECT_FALSE(StatementImport::csvOptions(*dm, kBank).has_value());
    // The options are passed twice: to the preview, to read the file, and to write(), which keeps
    // them for the bank.
    ASSERT_TRUE(
        StatementImport::write(*dm, *preview(file("c.csv", bytes), kBank, o), o).error.isEmpty());
    EXPECT_EQ(StatementImport::csvOptions(*dm, kBank), o);
    EXPECT_FALSE(StatementImport::csvOptions(*dm, kOther).has_value());
    EXPECT_EQ(journal()[0][1], "Bonifico");
}

// The second row has a day that does not exist, 31 February, and the third an amount with two
// commas. Both keep their place in the preview, so the user can see what was not read.
TEST_F(StatementImportTest, UnreadableRowsAreListedAndNeverWritten)
{
    const QByteArray bytes = italianCsv("01/03/2024;01/03/2024;Buono;;10,00\r\n"
                                        "31/02/2024;01/03/2024;Data errata;5,00;\r\n"
                                        "02/03/2024;02/03/2024;Importo errato;5,0,0;\r\n");
    auto p = preview(file("c.csv", bytes), kBank, CsvOptions::guess(bytes));
    ASSERT_EQ(p->size(), 3);
    EXPECT_EQ(p->unreadableCount(), 2);
    // An unreadable row cannot be ticked, as it has no valid movement to write.
    EXPECT_FALSE(p->setTicked(1, true));
    const StatementImport::Result r = StatementImport::write(*dm, *p);
    EXPECT_EQ(r.imported, 1);
    // Unreadable rows count as skipped, so imported and skipped together make the three rows of
    // the file.
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(journal().size(), 1);
}

// The schema upgrade has to be repeatable: a second run must find its tables and leave their rows
// alone, or the archive would forget which movements were imported.
TEST_F(StatementImportTest, UpgradeMakesTheTablesOnceAndKeepsWhatTheyHold)
{
    ASSERT_TRUE(StatementImport::write(*dm, *preview(march())).error.isEmpty());
    dm->upgradeSchema(); // every later opening runs it again
    EXPECT_EQ(count("TIMPORTATI"), 3);
    EXPECT_EQ(preview(march())->presentCount(), 3);
}

} // namespace
