/*
 * Runs the invoice import end to end on an archive: sample files go into the test's folder,
 * InvoicePreview reads and ticks them, InvoiceImport writes what is ticked, and SQL on the archive
 * checks the rows. The archive's own VAT number, set before the test body, decides whether an
 * invoice counts as received or issued, so a preview depends on it. A preview is a snapshot: it
 * can be stale by the time write() gets it, which some tests bring about on purpose. undo() and
 * originalOf() then work from what write() left in the archive.
 */
#include "einvoices/contactfiscal.h"
#include "einvoices/invoiceimport.h"
#include "einvoices/invoicepreview.h"
#include "einvoices/ownbusiness.h"
#include "invoicesamples.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace InvoiceSamples;

namespace {

// Electronic invoices on a real archive: read, previewed, written, read back.
class InvoiceImportTest : public ArchiveFixture
{
protected:
    // The session must be open before dm is used. The VAT number is committed so that a later
    // rollback cannot take it away, and start() gives the tests a running transaction again.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        OwnBusiness::setVatNumber(*dm->TSGenerico, QString::fromLatin1(kOwnVat));
        dm->TSGenerico->commit();
        dm->TSGenerico->start();
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        return write(folder(), name, bytes);
    }
    // The own VAT number is read from the archive at the time of the call, so a test that changes
    // it sees the effect in its next preview.
    InvoicePreview preview(const QStringList &paths)
    {
        InvoicePreview p;
        p.build(*dm->TSGenerico, InvoiceFiles::readFiles(paths),
                OwnBusiness::vatNumber(*dm->TSGenerico));
        return p;
    }
    // Writes what the preview ticks by default. A test that has to look at the preview, or change
    // the archive between reading and writing, calls preview() and write() separately.
    InvoiceImport::Result import(const QStringList &paths)
    {
        return InvoiceImport::write(*dm, preview(paths));
    }
    // The ID settles the order of due dates that fall on the same day. Callers read the columns by
    // position, so their order here is part of the contract.
    QList<QVariantList> dueDates() const
    {
        return rows(archive(), "SELECT DATA, DESCRIZIONE, CONTROPARTE, IMPORTO, COMPLETATO FROM "
                               "TSCADENZE ORDER BY DATA, ID");
    }
    // The LEFT JOIN keeps a contact that has no fiscal row; its last two columns then come back
    // null instead of the contact dropping out of the list.
    QList<QVariantList> contacts() const
    {
        return rows(archive(), "SELECT r.DENOMINAZIONE, r.INDIRIZZO, r.CITTA, r.CAP, r.PROVINCIA, "
                               "r.TIPO, f.PARTITAIVA, f.CODICEFISCALE FROM TRUBRICA r LEFT JOIN "
                               "TRUBRICAFISCALE f ON f.ID = r.ID ORDER BY r.ID");
    }
    // A table name cannot be a bound parameter, so it is joined into the statement; callers pass
    // literals.
    int count(const char *table) const
    {
        return firstRow(archive(),
                        QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))[0]
            .toInt();
    }
};

TEST_F(InvoiceImportTest, WritesContactsAndDueDatesAndGivesNothingNewTheSecondTime)
{
    // Three files hold four invoices, since the signed one carries both 7/A and 8/A. They give
    // five due dates: two for invoice 123, and one each for 7/A, 8/A and 124, the last two having
    // no instalments of their own.
    const QStringList files = {
        file(QStringLiteral("ricevuta.xml"), twoInstalments()),
        file(QStringLiteral("emesse.xml.p7m"),
             envelopeBase64(document(own(), customer(),
                                     {{"7/A", "2024-03-20", "500.00", {{"500.00", "2024-04-30"}}},
                                      {"8/A", "2024-03-25", "122.00", {}, "TD04"}}))),
        file(QStringLiteral("senza.xml"),
             document(supplier(), own(), {{"124", "2024-03-28", "99.99"}}, false)),
    };
    // Invoices follow the order of the files: index 0 is the supplier's 123, index 1 is the 7/A
    // issued by the archive's own business.
    const InvoicePreview p = preview(files);
    ASSERT_EQ(p.invoices().size(), 4);
    EXPECT_TRUE(p.invoices()[0].received);
    EXPECT_FALSE(p.invoices()[1].received);
    EXPECT_EQ(p.tickedCount(), 4);

    // Supplier and customer both occur in two invoices, yet each becomes one contact, hence 2 and
    // not 4.
    const InvoiceImport::Result r = InvoiceImport::write(*dm, p);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.invoices, 4);
    EXPECT_EQ(r.dueDates, 5);
    EXPECT_EQ(r.contacts, 2);
    EXPECT_EQ(r.message(), QStringLiteral("Importate 4 fatture e 5 scadenze (2 nuovi contatti in "
                                          "Rubrica); 0 fatture non importate."));

    const QString supplierName = QStringLiteral("Forniture Bianchi S.p.A.");
    const QString customerName = QStringLiteral("Studio Neri");
    // Sorted as dueDates() sorts. Without instalments the due date is the invoice's own date, as
    // for 124 on 28 March. The credit note 8/A stays among the sums to collect but with its sign
    // turned, 122.00 becoming -122. The "rata" suffix appears when there are several instalments,
    // so 7/A, with one, has none.
    const QList<QVariantList> expected = {
        {QDate(2024, 3, 25), QStringLiteral("Da incassare: Nota di credito n. 8/A del 25/03/2024"),
         customerName, -122.0, 0},
        {QDate(2024, 3, 28), QStringLiteral("Da pagare: Fattura n. 124 del 28/03/2024"),
         supplierName, 99.99, 0},
        {QDate(2024, 4, 15),
         QStringLiteral("Da pagare: Fattura n. 123 del 15/03/2024 - rata 1 di 2"), supplierName,
         610.0, 0},
        {QDate(2024, 4, 30), QStringLiteral("Da incassare: Fattura n. 7/A del 20/03/2024"),
         customerName, 500.0, 0},
        {QDate(2024, 5, 15),
         QStringLiteral("Da pagare: Fattura n. 123 del 15/03/2024 - rata 2 di 2"), supplierName,
         610.0, 0},
    };
    const QList<QVariantList> got = dueDates();
    // Must stop the test on a difference, because the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i][0].toDate(), expected[i][0].toDate());
        EXPECT_EQ(got[i][1].toString(), expected[i][1].toString());
        EXPECT_EQ(got[i][2].toString(), expected[i][2].toString());
        // A FLOAT column: exact to the cent.
        EXPECT_EQ(qRound64(got[i][3].toDouble() * 100), qRound64(expected[i][3].toDouble() * 100));
        EXPECT_EQ(got[i][4].toInt(), 0);
    }
    // The contact's type comes from the direction of the invoice: the sender of a received one is
    // a supplier, the addressee of an issued one a customer. The supplier's file gives no
    // CODICEFISCALE here, and it reads back as null.
    EXPECT_EQ(contacts(),
              (QList<QVariantList>{
                  {supplierName, QStringLiteral("Via Garibaldi, 5"), QStringLiteral("Bologna"),
                   QStringLiteral("40121"), QStringLiteral("BO"), QStringLiteral("Fornitori"),
                   QStringLiteral("IT09876543210"), QVariant()},
                  {customerName, QStringLiteral("Piazza Duomo, 2"), QStringLiteral("Firenze"),
                   QStringLiteral("50122"), QStringLiteral("FI"), QStringLiteral("Clienti"),
                   QStringLiteral("IT05550001112"), QStringLiteral("NRESTD80A01F205X")}}));
    // The original files are kept whole, the envelope as it came.
    EXPECT_EQ(count("TFATTUREFILE"), 3);

    // The same files again: every invoice known, nothing ticked, nothing written.
    const InvoicePreview again = preview(files);
    EXPECT_EQ(again.tickedCount(), 0);
    for (const PreviewInvoice &i : again.invoices())
        EXPECT_EQ(i.state(), QStringLiteral("già importata"));
    // Writing a preview with nothing ticked is reported as an error, not as an import of zero
    // invoices.
    EXPECT_FALSE(InvoiceImport::write(*dm, again).error.isEmpty());
    EXPECT_EQ(dueDates().size(), 5);
    EXPECT_EQ(count("TRUBRICA"), 2);
}

TEST_F(InvoiceImportTest, ImportsAZipOfFiftyFromFiveSuppliers)
{
    QList<Member> members;
    // i % 5 picks both VAT number and name, so ten invoices share each supplier, from 10000000000
    // to 10000000004. The invoice number is i itself, which keeps the fifty distinct.
    for (int i = 0; i < 50; ++i) {
        Party s = supplier();
        s.vatCode = QByteArray::number(10000000000LL + i % 5);
        s.name = "Fornitore " + QByteArray::number(i % 5);
        members << Member{
            QStringLiteral("IT%1_%2.xml").arg(QString::fromLatin1(s.vatCode)).arg(i),
            document(s, own(),
                     {{QByteArray::number(i), "2024-03-01", "12.34", {{"12.34", "2024-04-01"}}}})};
    }
    const InvoiceImport::Result r = import({file(QStringLiteral("cinquanta.zip"), zipOf(members))});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.invoices, 50);
    EXPECT_EQ(r.contacts, 5);
    // Amounts become whole cents before they are summed, so the float column's error does not add
    // up: 50 times 1234 is 61700.
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*), SUM(CAST(IMPORTO * 100 AS INTEGER)) "
                                  "FROM TSCADENZE"),
              (QVariantList{50, 61700}));
    EXPECT_EQ(count("TRUBRICA"), 5);
    // The archive keeps the members of the zip one by one, not the zip as a single file.
    EXPECT_EQ(count("TFATTUREFILE"), 50);
}

TEST_F(InvoiceImportTest, WritesNothingWhenAnyInvoiceCannotBeWritten)
{
    // Different numbers make these two separate invoices; with the same one the second would count
    // as a repeat and not be ticked.
    const InvoicePreview p = preview({file(QStringLiteral("a.xml"), twoInstalments("1")),
                                      file(QStringLiteral("b.xml"), twoInstalments("2"))});
    ASSERT_EQ(p.tickedCount(), 2);
    // Another workstation imports the second invoice meanwhile.
    exec(archive(),
         "INSERT INTO TFATTURE (ID, IMPORTAZIONE, CHIAVE, DIREZIONE) VALUES "
         "(900, 900, ?, 'RICEVUTA')",
         {p.invoices()[1].key});
    // The preview still has both invoices ticked, but the key of the second is now taken. The
    // first could be written by itself; the import must fail as a whole.
    const InvoiceImport::Result r = InvoiceImport::write(*dm, p);
    EXPECT_TRUE(r.error.contains(QStringLiteral("importate nel frattempo")))
        << r.error.toStdString();
    EXPECT_EQ(r.invoices, 0);
    // TFATTURE is left out because it holds the row inserted above. Rows in the other tables would
    // be remains of the first invoice.
    for (const char *table : {"TSCADENZE", "TRUBRICA", "TRUBRICAFISCALE", "TFATTUREFILE",
                              "TFATTUREIMPORTAZIONI", "TFATTURESCADENZE"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(table), 0);
    }
    // The transaction goes on: the next import writes.
    exec(archive(), "DELETE FROM TFATTURE");
    EXPECT_EQ(import({file(QStringLiteral("a.xml"), twoInstalments("1"))}).invoices, 1);
}

TEST_F(InvoiceImportTest, FindsTheCounterpartByVatNumberThenByName)
{
    // Contact 5 has the supplier's VAT number under a different name, so only the number can match
    // it. Contact 6 has no fiscal row and differs from the file's "Studio Neri" in case, so it has
    // to be found by name, ignoring case.
    exec(archive(),
         "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO) VALUES (5, 'Bianchi forniture', "
         "'Fornitori')");
    exec(archive(), "INSERT INTO TRUBRICAFISCALE (ID, PARTITAIVA) VALUES (5, 'IT09876543210')");
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO) VALUES (6, 'STUDIO NERI', "
                    "'Clienti')");
    const InvoiceImport::Result r =
        import({file(QStringLiteral("a.xml"), twoInstalments()),
                file(QStringLiteral("b.xml"),
                     document(own(), customer(), {{"1", "2024-03-01", "10.00"}}))});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.contacts, 0);
    EXPECT_EQ(count("TRUBRICA"), 2);
    // Due dates take the name the contact has in the archive, not the one in the file. DISTINCT
    // folds the supplier's two instalments into one row.
    const QList<QVariantList> names =
        rows(archive(), "SELECT DISTINCT CONTROPARTE FROM TSCADENZE ORDER BY 1");
    EXPECT_EQ(names, (QList<QVariantList>{{QStringLiteral("Bianchi forniture")},
                                          {QStringLiteral("STUDIO NERI")}}));
    // The contact found by name learns its fiscal data from the file.
    EXPECT_EQ(
        firstRow(archive(), "SELECT PARTITAIVA, CODICEFISCALE FROM TRUBRICAFISCALE WHERE ID = 6"),
        (QVariantList{QStringLiteral("IT05550001112"), QStringLiteral("NRESTD80A01F205X")}));
}

TEST_F(InvoiceImportTest, TakesTheImportBackUnlessADueDateChanged)
{
    // A due date that no import wrote. It has to survive both undos below.
    exec(archive(), "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) VALUES "
                    "(1, 'Affitto', '2024-04-01', 0, 800)");
    // The first import adds two due dates and the second one, which with the rent makes four.
    // Undoing the second leaves three.
    const InvoiceImport::Result first = import({file(QStringLiteral("a.xml"), twoInstalments())});
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    const InvoiceImport::Result second = import({file(
        QStringLiteral("b.xml"), document(supplier(), own(), {{"200", "2024-03-30", "50.00"}}))});
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    ASSERT_EQ(InvoiceImport::lastImport(*dm)->id, second.importId);

    // The second import's contact is the first's: it stays while the first needs it.
    EXPECT_EQ(InvoiceImport::undo(*dm, second.importId), QString());
    EXPECT_EQ(count("TSCADENZE"), 3);
    EXPECT_EQ(count("TRUBRICA"), 1);
    ASSERT_EQ(InvoiceImport::lastImport(*dm)->id, first.importId);

    // Changes one of the two instalments; the date is needed because both are of 610. One changed
    // due date is enough to refuse the whole undo, and the count of three shows that nothing was
    // removed in part.
    exec(archive(),
         "UPDATE TSCADENZE SET COMPLETATO = 1 WHERE IMPORTO = 610 AND DATA = '2024-04-15'");
    const QString refused = InvoiceImport::undo(*dm, first.importId);
    EXPECT_TRUE(refused.contains(QStringLiteral("1 delle sue 2 scadenze")))
        << refused.toStdString();
    EXPECT_EQ(count("TSCADENZE"), 3);

    // With the old value back the undo is accepted: what counts is the present content of the due
    // date, not that it was once edited.
    exec(archive(), "UPDATE TSCADENZE SET COMPLETATO = 0 WHERE IMPORTO = 610");
    EXPECT_EQ(InvoiceImport::undo(*dm, first.importId), QString());
    EXPECT_EQ(rows(archive(), "SELECT ID FROM TSCADENZE"), (QList<QVariantList>{{1}}));
    for (const char *table : {"TRUBRICA", "TRUBRICAFISCALE", "TFATTURE", "TFATTURESCADENZE",
                              "TFATTUREFILE", "TFATTUREIMPORTAZIONI", "TFATTURECONTATTI"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(table), 0);
    }
    // Taken back, the same file imports again, its due dates and contact under new IDs:
    // an ID once given is never given again.
    EXPECT_EQ(import({file(QStringLiteral("a.xml"), twoInstalments())}).invoices, 1);
    // The four earlier due dates had distinct IDs starting at 1, so the highest was at least 4.
    // The condition ID > 1 skips the rent, which is still there.
    EXPECT_GT(firstRow(archive(), "SELECT MIN(ID) FROM TSCADENZE WHERE ID > 1")[0].toInt(), 4);
    EXPECT_GT(firstRow(archive(), "SELECT MIN(ID) FROM TRUBRICA")[0].toInt(), 1);
}

TEST_F(InvoiceImportTest, PlacesInvoicesByTheArchivesOwnVatNumber)
{
    const QString other = file(QStringLiteral("altrui.xml"),
                               document(supplier(), customer(), {{"9", "2024-03-01", "10.00"}}));
    const QString mine = file(QStringLiteral("mia.xml"), twoInstalments());
    // The same path is given twice on purpose: the first reading is importable, the second is
    // marked as a repeat.
    InvoicePreview p = preview({other, mine, mine});
    ASSERT_EQ(p.invoices().size(), 3);
    EXPECT_EQ(p.invoices()[0].state(), QStringLiteral("non riguarda l'archivio"));
    EXPECT_EQ(p.invoices()[2].state(), QStringLiteral("ripetuta"));
    // Ticking an invoice that does not concern the archive has no effect; the one counted is the
    // first copy of "mia.xml".
    p.setTicked(0, true);
    EXPECT_EQ(p.tickedCount(), 1);

    // The number with its country, as the user may type it, is the same business.
    OwnBusiness::setVatNumber(*dm->TSGenerico, QStringLiteral("it 012 345 678 90"));
    // The number is stored in one form, without spaces and with the country in capitals, so later
    // comparisons need not deal with how it was typed.
    EXPECT_EQ(OwnBusiness::vatNumber(*dm->TSGenerico), QStringLiteral("IT01234567890"));
    EXPECT_TRUE(preview({mine}).invoices()[0].placed);
    EXPECT_TRUE(OwnBusiness::isValidVatNumber(QStringLiteral("IT01234567890")));
    // Too few digits without and with a country, a letter among the digits, and thirteen digits
    // where an Italian number has eleven.
    for (const char *bad : {"0123", "IT123", "IT0123456789A", "0123456789012"})
        EXPECT_FALSE(OwnBusiness::isValidVatNumber(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(OwnBusiness::isValidVatNumber(QStringLiteral("DE123456789")));
}

TEST_F(InvoiceImportTest, SaysWhenInstalmentsDoNotSumToTheAmountToPay)
{
    // Two instalments of 600.00 make 1200.00 against 1220.00 to pay, a gap of 20.00 that the
    // preview has to state with both sums.
    const QString path = file(QStringLiteral("a.xml"),
                              document(supplier(), own(),
                                       {{"1",
                                         "2024-03-01",
                                         "1220.00",
                                         {{"600.00", "2024-04-01"}, {"600.00", "2024-05-01"}}}}));
    const InvoicePreview p = preview({path});
    EXPECT_EQ(p.invoices()[0].mismatch,
              QStringLiteral("le rate sommano € 1.200,00, il totale da pagare è € 1.220,00"));
}

TEST_F(InvoiceImportTest, KeepsTheOriginalOfEachDueDate)
{
    const QByteArray env = envelope(twoInstalments());
    ASSERT_TRUE(import({file(QStringLiteral("a.xml.p7m"), env)}).error.isEmpty());
    // The archive held no due dates before, so the lowest ID belongs to this import.
    const int id = firstRow(archive(), "SELECT MIN(ID) FROM TSCADENZE")[0].toInt();
    const auto original = InvoiceImport::originalOf(*dm, id);
    ASSERT_TRUE(original);
    // The bytes are those of the signed envelope, not of the XML taken out of it. The body number
    // counts from 1 and tells which invoice of the file the due date came from.
    EXPECT_EQ(original->bytes, env);
    EXPECT_EQ(original->name, QStringLiteral("a.xml.p7m"));
    EXPECT_EQ(original->body, 1);
    EXPECT_FALSE(InvoiceImport::originalOf(*dm, 999));
}

} // namespace
