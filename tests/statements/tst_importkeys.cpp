// How the import tells movements it has apart: by bank, one entry for one movement,
// and one CSV layout per bank.
#include "statements/importpreview.h"
#include "statements/statementfiles.h"
#include "statements/statementimport.h"
#include "statementsamples.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace StatementSamples;

namespace {

const QString kBank = QStringLiteral("Banca Popolare");
const QString kOther = QStringLiteral("Cassa Rurale");

class ImportKeysTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, ?)", {kOther});
        openSession();
    }
    std::unique_ptr<ImportPreview> preview(const char *name, const QByteArray &bytes,
                                           const QString &bank, const CsvOptions &csv = {})
    {
        const QString path = write(folder(), QString::fromLatin1(name), bytes);
        auto p = std::make_unique<ImportPreview>(*dm);
        const StatementRead r = StatementFiles::read(path, csv);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        p->build(bank, path, r);
        return p;
    }
    int entriesOf(const QString &bank) const
    {
        return firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA WHERE BANCA = ?", {bank})[0]
            .toInt();
    }
};

} // namespace

// Two banks may use the same reference for their own movements: the statement of each
// imports whole, and again at either bank it imports nothing.
TEST_F(ImportKeysTest, SameReferenceAtTwoBanksImportsAtBoth)
{
    const QByteArray doc = camtDocument(
        camtStatement("S1", camtEntry("10.00", "DBIT", "2024-03-04", "Canone", "000001") +
                                camtEntry("25.00", "CRDT", "2024-03-05", "Bonifico", "000002")));
    for (const QString &bank : {kBank, kOther}) {
        SCOPED_TRACE(bank.toStdString());
        auto p = preview("s.xml", doc, bank);
        EXPECT_EQ(p->tickedCount(), 2);
        const StatementImport::Result r = StatementImport::write(*dm, *p);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(entriesOf(bank), 2);
    }
    for (const QString &bank : {kBank, kOther})
        EXPECT_EQ(preview("s.xml", doc, bank)->presentCount(), 2);
}

// One entry typed by hand stands for one movement only: of three equal movements of a
// day, one is the probable duplicate (left unticked), two are still to import.
TEST_F(ImportKeysTest, OneEntryTypedByHandMarksOneOfEqualMovements)
{
    exec(archive(),
         "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCA, BANCAAVERE, BANCADARE) "
         "VALUES (1, '2024-03-04', 'Commissione', ?, 0, 1.5)",
         {kBank});
    const QByteArray doc = camtDocument(
        camtStatement("S1", camtEntry("1.50", "DBIT", "2024-03-04", "Commissione") +
                                camtEntry("1.50", "DBIT", "2024-03-04", "Commissione") +
                                camtEntry("1.50", "DBIT", "2024-03-04", "Commissione bonifico")));
    auto p = preview("c.xml", doc, kBank);
    EXPECT_EQ(p->probableCount(), 1);
    EXPECT_EQ(p->tickedCount(), 2);
    ASSERT_TRUE(StatementImport::write(*dm, *p).error.isEmpty());
    EXPECT_EQ(entriesOf(kBank), 3);
    // Read again, the two imported are there and the typed one still stands for the
    // third.
    auto again = preview("c.xml", doc, kBank);
    EXPECT_EQ(again->presentCount(), 2);
    EXPECT_EQ(again->probableCount(), 1);
}

// The layout kept for a bank is the one of its last CSV import, in one row.
TEST_F(ImportKeysTest, CsvLayoutOfTheLastImportReplacesTheOneBefore)
{
    const QByteArray first = italianCsv("01/03/2024;01/03/2024;Bonifico;;10,00\r\n");
    const QByteArray second = italianCsv("02/03/2024;02/03/2024;Canone;5,00;\r\n");
    CsvOptions a = CsvOptions::guess(first);
    CsvOptions b = a;
    b.textColumn = 2; // the user picked another column the second time
    ASSERT_TRUE(StatementImport::write(*dm, *preview("a.csv", first, kBank, a), a).error.isEmpty());
    ASSERT_TRUE(
        StatementImport::write(*dm, *preview("b.csv", second, kBank, b), b).error.isEmpty());
    EXPECT_EQ(StatementImport::csvOptions(*dm, kBank), b);
    EXPECT_EQ(
        firstRow(archive(), "SELECT COUNT(*) FROM TIMPORTAZIONICSV WHERE BANCA = ?", {kBank})[0]
            .toInt(),
        1);
}
