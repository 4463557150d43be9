#include "store/dberror.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "support/archivefixture.h"

#include <QDate>

// The data layer on a real archive: next IDs, row matching, NULL rules, texts.
class TableViewTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        dm->TPNota->setSelection(QString()); // the whole journal
    }
    // Appends and posts one journal entry, committed.
    void addEntry(int id, const QVariant &cp, const QVariant &cassaAvere)
    {
        TableView &v = *dm->TPNota;
        v.append();
        v.setValue("ID", id);
        v.setValue("DATA", QDate(2024, 3, 1));
        v.setValue("DESCRIZIONE", "Incasso");
        v.setValue("CONTROPARTE", cp);
        v.setValue("CASSAAVERE", cassaAvere);
        v.post();
        dm->TSTPNota->commit();
        v.reopen();
    }
};

TEST_F(TableViewTest, NextIdIsOneMoreThanTheLargest)
{
    EXPECT_EQ(dm->ProssimoID("TBANCHE"), 1);
    addEntry(3, "A", 1.0);
    addEntry(7, "B", 2.0);
    EXPECT_EQ(dm->ProssimoID("TPNOTA"), 8);
}

TEST_F(TableViewTest, NullCounterpartRowIsUpdatedAndDeleted)
{
    addEntry(1, QString(), 10.0); // empty text is stored as NULL
    EXPECT_TRUE(firstRow(archive(), "SELECT CONTROPARTE FROM TPNOTA WHERE ID = 1")[0].isNull());

    TableView &v = *dm->TPNota;
    ASSERT_TRUE(v.locate("ID", 1));
    v.setValue("DESCRIZIONE", "Incasso modificato");
    v.post();
    dm->TSTPNota->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = 1")[0].toString(),
              "Incasso modificato");

    v.reopen();
    ASSERT_TRUE(v.locate("ID", 1));
    v.remove();
    dm->TSTPNota->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt(), 0);
}

TEST_F(TableViewTest, DefRowWithNullIdIsUpdated)
{
    TableView &p = *dm->TPred;
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_TRUE(p.value("ID").isNull());
    p.setValue("TDESCRIZIONI", "Utenze");
    p.post(); // committed at once
    EXPECT_EQ(firstRow(archive(), "SELECT TDESCRIZIONI FROM TDEF")[0].toString(), "Utenze");
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDEF")[0].toInt(), 1);
}

TEST_F(TableViewTest, FloatAmountRowIsMatchedForUpdate)
{
    // 0.1 is not exact as FLOAT: a DOUBLE parameter would miss the stored value.
    exec(archive(), "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
                    "VALUES (5, 'Affitto', '2024-05-01', 0, 0.1)");
    TableView &s = *dm->TScadenze;
    dm->TSTScadenze->commit(); // a fresh snapshot sees the row inserted elsewhere
    s.reopen();
    ASSERT_TRUE(s.locate("ID", 5));
    s.setValue("COMPLETATO", 1);
    s.post();
    EXPECT_EQ(firstRow(archive(), "SELECT COMPLETATO FROM TSCADENZE WHERE ID = 5")[0].toInt(), 1);

    // A row written through the view is read back: it holds what the FLOAT stored.
    dm->NuovaScadenza();
    s.setValue("IMPORTO", 0.3);
    s.post();
    EXPECT_EQ(s.value("IMPORTO").toDouble(), double(0.3f));
    s.setValue("DESCRIZIONE", "Rata");
    s.post();
    EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE FROM TSCADENZE WHERE ID = 6")[0].toString(),
              "Rata");
}

TEST_F(TableViewTest, TextsRoundTripAsWindows1252AndForeignCharactersAreRefused)
{
    TableView &b = *dm->TBanche;
    b.append();
    b.setValue("ID", 1);
    b.setValue("BANCA", QString::fromUtf8("Caffè 5 €"));
    b.post();
    dm->TSTBanche->commit();
    const QVariantList raw =
        firstRow(archive(), "SELECT CAST(BANCA AS VARCHAR(250) CHARACTER SET OCTETS) FROM TBANCHE");
    EXPECT_EQ(raw[0].toByteArray(), QByteArray("Caff\xE8 5 \x80"));
    b.reopen();
    EXPECT_EQ(b.value("BANCA").toString(), QString::fromUtf8("Caffè 5 €"));

    b.edit();
    EXPECT_THROW(b.setValue("BANCA", QString::fromUtf8("Banca 銀行")), EncodingError);
    EXPECT_EQ(b.value("BANCA").toString(), QString::fromUtf8("Caffè 5 €"));
}

TEST_F(TableViewTest, CachedViewWritesOnlyOnApplyAndDiscardRestores)
{
    TableView &d = *dm->TDescrizioni;
    const int before = d.rowCount();
    d.append();
    d.setValue("ID", dm->ProssimoID("TDESCRIZIONI"));
    d.setValue("DESCRIZIONE", "Nuova");
    d.post();
    EXPECT_EQ(d.rowCount(), before + 1);
    d.discardUpdates();
    EXPECT_EQ(d.rowCount(), before);

    d.append();
    d.setValue("ID", 100);
    d.setValue("DESCRIZIONE", "Nuova");
    d.post();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI WHERE ID = 100")[0].toInt(), 0);
    d.applyUpdates();
    dm->TSTDescrizioni->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI WHERE ID = 100")[0].toInt(), 1);
}

TEST_F(TableViewTest, SelectionIsTheWhereOfTheSelect)
{
    addEntry(1, "Rossi", 1.0);
    addEntry(2, "Bianchi", 2.0);
    TableView &v = *dm->TPNota;
    v.setSelection("UPPER(CONTROPARTE) LIKE UPPER(?)", {"%ross%"});
    v.reopen();
    ASSERT_EQ(v.rowCount(), 1);
    EXPECT_EQ(v.value("ID").toInt(), 1);
    EXPECT_EQ(v.selectSql(), "SELECT DESCRIZIONE, CONTROPARTE, BANCA, CASSAAVERE, CASSADARE, "
                             "BANCAAVERE, BANCADARE, DATA, TIPO, ID, FUORICASSA, GRUPPO FROM "
                             "TPNOTA WHERE UPPER(CONTROPARTE) LIKE UPPER(?) ORDER BY DATA,ID");
}

TEST_F(TableViewTest, AccentedPatternFoldsLikeTheColumn)
{
    addEntry(1, QString::fromUtf8("CAFFÈ SPORT"), 1.0);
    const QVariant n = Query::scalar(*dm->TSGenerico,
                                     "SELECT COUNT(*) FROM TPNOTA WHERE UPPER(CONTROPARTE) LIKE "
                                     "UPPER(?)",
                                     {QString::fromUtf8("%caffè%")});
    EXPECT_EQ(n.toInt(), 1);
}

TEST_F(TableViewTest, TextLongerThanTheColumnIsAnErrorNotATruncation)
{
    TableView &b = *dm->TBanche;
    b.append();
    b.setValue("ID", 1);
    b.setValue("BANCA", QString(251, QLatin1Char('x')));
    EXPECT_THROW(b.post(), DbError);
    EXPECT_EQ(b.state(), TableView::State::Insert);
    b.setValue("BANCA", QString(250, QLatin1Char('x')));
    b.post();
    dm->TSTBanche->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT CHAR_LENGTH(BANCA) FROM TBANCHE")[0].toInt(), 250);
}
