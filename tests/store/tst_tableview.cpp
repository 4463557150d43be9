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
    s.append();
    s.setValue("ID", 6);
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
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI WHERE ID = 100")[0].toInt(),
              0);
    d.applyUpdates();
    dm->TSTDescrizioni->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TDESCRIZIONI WHERE ID = 100")[0].toInt(),
              1);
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

namespace {

// One change a user makes in a cached list before applying it.
struct CacheStep
{
    enum Op { Add, Edit, EditNewest, Delete, DeleteNewest } op;
    int id;
    const char *text;
};

struct CacheCase
{
    const char *name;
    std::vector<CacheStep> steps;
};

// The view's rows as (ID, text), sorted, for comparing with the archive's.
QList<QVariantList> sortedRows(const TableView &v)
{
    QList<QVariantList> out;
    for (int r = 0; r < v.rowCount(); ++r)
        out << QVariantList{v.value(r, "ID").toInt(), v.value(r, "OPERAZIONE").toString()};
    std::sort(out.begin(), out.end(), [](const QVariantList &a, const QVariantList &b) {
        return std::pair(a[0].toInt(), a[1].toString()) < std::pair(b[0].toInt(), b[1].toString());
    });
    return out;
}

int rowWithId(const TableView &v, int id, bool newest)
{
    int found = -1;
    for (int r = 0; r < v.rowCount(); ++r)
        if (v.value(r, "ID").toInt() == id && (found < 0 || newest))
            found = r;
    return found;
}

} // namespace

// Whatever a user does to the rows of a cached list, applying and committing leaves
// the archive holding exactly the rows the list showed, no more and no fewer: also
// when a new row has the values of a stored one (matching is by every column).
TEST_F(TableViewTest, AppliedCacheLeavesTheArchiveAsTheViewShowedIt)
{
    using S = CacheStep;
    const CacheCase cases[] = {
        {"insert then edit", {{S::Add, 90, "A"}, {S::EditNewest, 90, "B"}}},
        {"insert, edit, delete",
         {{S::Add, 90, "A"}, {S::EditNewest, 90, "B"}, {S::DeleteNewest, 90, ""}}},
        {"copy of a stored row, then deleted",
         {{S::Add, 3, "Prelievo contanti"}, {S::DeleteNewest, 3, ""}}},
        {"copy of a stored row, then the stored one deleted",
         {{S::Add, 3, "X"}, {S::EditNewest, 3, "Prelievo contanti"}, {S::Delete, 3, ""}}},
        {"stored row edited twice", {{S::Edit, 2, "Z"}, {S::Edit, 2, "Y"}}},
        {"stored row edited, then deleted", {{S::Edit, 2, "Z"}, {S::Delete, 2, ""}}},
        {"stored row deleted, then added again",
         {{S::Delete, 4, ""}, {S::Add, 4, "Versamento contanti"}}},
        {"edited to the old values of another row",
         {{S::Edit, 5, "Z"}, {S::Add, 5, "Pagamento F24"}, {S::Edit, 5, "W"}}},
    };
    for (const CacheCase &c : cases) {
        SCOPED_TRACE(c.name);
        TableView &v = *dm->TOperazioni;
        dm->TSTOperazioni->commit();
        v.reopen();
        const QList<QVariantList> before = sortedRows(v);
        for (const CacheStep &s : c.steps) {
            if (s.op == S::Add) {
                v.append();
                v.setValue("ID", s.id);
                v.setValue("OPERAZIONE", s.text);
                v.post();
                continue;
            }
            const bool newest = s.op == S::EditNewest || s.op == S::DeleteNewest;
            const int row = rowWithId(v, s.id, newest);
            ASSERT_GE(row, 0);
            v.setCurrentRow(row);
            if (s.op == S::Edit || s.op == S::EditNewest) {
                v.setValue("OPERAZIONE", s.text);
                v.post();
            } else {
                v.remove();
            }
        }
        const QList<QVariantList> shown = sortedRows(v);
        v.applyUpdates();
        dm->TSTOperazioni->commit();
        EXPECT_EQ(rows(archive(), "SELECT ID, OPERAZIONE FROM TOPERAZIONI ORDER BY ID, OPERAZIONE"),
                  shown);

        // Back to the template's rows for the next case.
        exec(archive(), "DELETE FROM TOPERAZIONI");
        for (const QVariantList &r : before)
            exec(archive(), "INSERT INTO TOPERAZIONI (ID, OPERAZIONE) VALUES (?, ?)", r);
    }
}

// An apply that fails writes nothing, not even the changes before the failing one:
// the list keeps all of them, so the user can correct the row and apply again, or
// discard, and a later commit of the view's transaction stores nothing discarded.
TEST_F(TableViewTest, FailedApplyWritesNothingAndCanBeCorrectedOrDiscarded)
{
    for (const bool correct : {true, false}) {
        SCOPED_TRACE(correct ? "corrected" : "discarded");
        TableView &v = *dm->TOperazioni;
        const int before = v.rowCount();
        v.append();
        v.setValue("ID", 90);
        v.setValue("OPERAZIONE", "Buona");
        v.post();
        v.append();
        v.setValue("ID", 91);
        v.setValue("OPERAZIONE", QString(300, QLatin1Char('x'))); // longer than the column
        v.post();
        EXPECT_THROW(v.applyUpdates(), DbError);
        EXPECT_TRUE(v.hasPendingUpdates());
        EXPECT_EQ(v.rowCount(), before + 2);
        EXPECT_EQ(
            Query::scalar(*dm->TSTOperazioni, "SELECT COUNT(*) FROM TOPERAZIONI WHERE ID >= 90")
                .toInt(),
            0);

        QList<QVariantList> expected;
        if (correct) {
            v.setValue("OPERAZIONE", "Corta"); // the failing row is still the current one
            v.post();
            v.applyUpdates();
            expected = {{90, "Buona"}, {91, "Corta"}};
        } else {
            v.discardUpdates();
            EXPECT_EQ(v.rowCount(), before);
        }
        dm->TSTOperazioni->commit();
        EXPECT_EQ(rows(archive(), "SELECT ID, OPERAZIONE FROM TOPERAZIONI WHERE ID >= 90 "
                                  "ORDER BY ID"),
                  expected);
        exec(archive(), "DELETE FROM TOPERAZIONI WHERE ID >= 90");
        v.reopen();
    }
}

TEST_F(TableViewTest, DiscardAfterDeletingEveryRowHasACurrentRowAgain)
{
    TableView &v = *dm->TDescrizioni;
    const int n = v.rowCount();
    ASSERT_GT(n, 0);
    while (!v.isEmpty())
        v.remove();
    EXPECT_EQ(v.currentRow(), -1);
    v.discardUpdates();
    EXPECT_EQ(v.rowCount(), n);
    EXPECT_EQ(v.currentRow(), 0);
    v.edit(); // a current row to edit
    v.cancel();
}

// A view that commits every change at once, whose commit fails (here a commit trigger
// refuses it while a flag of the session is set): nothing is stored, the row stays in
// edit with what the user typed, and the next post stores the user's latest values.
TEST_F(TableViewTest, FailedCommitOfACommitAtOnceViewLeavesTheChangeToRetry)
{
    Query::run(*dm->TSDatabase, "CREATE EXCEPTION E_COMMIT 'commit rifiutato'");
    Query::run(*dm->TSDatabase, "CREATE TRIGGER T_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                                "IF (RDB$GET_CONTEXT('USER_SESSION', 'RIFIUTA') = '1') THEN "
                                "EXCEPTION E_COMMIT; END");
    dm->TSDatabase->commit();
    dm->TSDatabase->start();
    auto refuseCommits = [this](bool on) {
        Query::scalar(*dm->TSGenerico,
                      "SELECT RDB$SET_CONTEXT('USER_SESSION', 'RIFIUTA', ?) FROM RDB$DATABASE",
                      {on ? "1" : "0"});
    };
    const QString stored = "SELECT TDESCRIZIONI FROM TDEF";
    TableView &p = *dm->TPred;

    refuseCommits(true);
    p.setValue("TDESCRIZIONI", "Prima");
    EXPECT_THROW(p.post(), DbError);
    EXPECT_EQ(p.state(), TableView::State::Edit);
    EXPECT_EQ(p.value("TDESCRIZIONI").toString(), "Prima");
    EXPECT_EQ(rows(archive(), stored), (QList<QVariantList>{{"Varie"}}));

    refuseCommits(false);
    p.setValue("TDESCRIZIONI", "Seconda");
    p.post();
    EXPECT_EQ(rows(archive(), stored), (QList<QVariantList>{{"Seconda"}}));
    EXPECT_TRUE(dm->TSTPred->isActive()); // restarted after its commit

    // A delete whose commit fails keeps its row, and deleting it again works.
    TableView &s = *dm->TScadenze;
    s.append();
    s.setValue("ID", 1);
    s.setValue("DESCRIZIONE", "Rata");
    s.post();
    refuseCommits(true);
    EXPECT_THROW(s.remove(), DbError);
    EXPECT_EQ(s.rowCount(), 1);
    refuseCommits(false);
    s.remove();
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE")[0].toInt(), 0);
}

TEST_F(TableViewTest, MovingOffAnEditedRowPostsItAndAFailedPostKeepsTheRow)
{
    addEntry(1, "Rossi", 1.0);
    addEntry(2, "Bianchi", 2.0);
    TableView &v = *dm->TPNota;
    ASSERT_TRUE(v.locate("ID", 1));
    v.setValue("DESCRIZIONE", "Spostata");
    v.setCurrentRow(1);
    EXPECT_EQ(v.state(), TableView::State::Browse);
    EXPECT_EQ(v.value("ID").toInt(), 2);
    dm->TSTPNota->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = 1")[0].toString(),
              "Spostata");

    v.setValue("DESCRIZIONE", QString(256, QLatin1Char('x')));
    EXPECT_THROW(v.setCurrentRow(0), DbError);
    EXPECT_EQ(v.currentRow(), 1);
    EXPECT_EQ(v.state(), TableView::State::Edit);
    v.cancel();
    EXPECT_EQ(v.value("DESCRIZIONE").toString(), "Incasso");
}

// locate compares values, not the types that hold them (the archive gives integers as
// qlonglong, callers pass int or double), and an empty text finds the NULL it is stored as.
TEST_F(TableViewTest, LocateFindsByValueWhateverItsType)
{
    addEntry(1, QString(), 10.5);
    addEntry(2, "Rossi", 2.0);
    TableView &v = *dm->TPNota;
    const struct
    {
        const char *field;
        QVariant value;
        int id; // 0: not found
    } cases[] = {
        {"ID", 2, 2},
        {"ID", qlonglong(2), 2},
        {"ID", 2.0, 2},
        {"ID", 3, 0},
        {"ID", QVariant(), 0},
        {"CONTROPARTE", QVariant(), 1},
        {"CONTROPARTE", QString(), 1},
        {"CONTROPARTE", QString(""), 1},
        {"CONTROPARTE", "Rossi", 2},
        {"CASSAAVERE", 10.5, 1},
        {"CASSAAVERE", 2, 2},
        {"NONCE", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        v.setCurrentRow(v.rowCount() - 1);
        const int before = v.currentRow();
        EXPECT_EQ(v.locate(c.field, c.value), c.id != 0);
        if (c.id)
            EXPECT_EQ(v.value("ID").toInt(), c.id);
        else
            EXPECT_EQ(v.currentRow(), before);
    }

    // A row still in the cache holds the int it was given.
    TableView &d = *dm->TDescrizioni;
    d.append();
    d.setValue("ID", 50);
    d.setValue("DESCRIZIONE", "Nuova");
    d.post();
    d.setCurrentRow(0);
    EXPECT_TRUE(d.locate("ID", qlonglong(50)));
    EXPECT_EQ(d.value("DESCRIZIONE").toString(), "Nuova");
}

TEST_F(TableViewTest, ReopenKeepsTheCurrentRowByIdOrElseByPosition)
{
    addEntry(1, "A", 1.0);
    addEntry(2, "B", 1.0);
    addEntry(3, "C", 1.0);
    TableView &v = *dm->TPNota;
    ASSERT_TRUE(v.locate("ID", 2));
    ASSERT_EQ(v.currentRow(), 1);

    // A row read before it moves the current row down by one: still ID 2.
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA) VALUES (4, '2024-01-01')");
    dm->TSTPNota->commit();
    v.reopen();
    EXPECT_EQ(v.value("ID").toInt(), 2);
    EXPECT_EQ(v.currentRow(), 2);

    // Its row gone, the position stays; past the end, the last row.
    exec(archive(), "DELETE FROM TPNOTA WHERE ID = 2");
    dm->TSTPNota->commit();
    v.reopen();
    EXPECT_EQ(v.currentRow(), 2);
    EXPECT_EQ(v.value("ID").toInt(), 3);
    exec(archive(), "DELETE FROM TPNOTA WHERE ID = 3");
    dm->TSTPNota->commit();
    v.reopen();
    EXPECT_EQ(v.currentRow(), 1);
    EXPECT_EQ(v.value("ID").toInt(), 1);
}

// Blobs take no part in row matching: a contact's notes changed by another user (or
// a picture already in the sponsor's row) must not make a change of the other
// columns miss its row.
TEST_F(TableViewTest, BlobsTakeNoPartInRowMatching)
{
    exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TELLAVORO, EXTRA) "
                    "VALUES (1, 'Rossi', '0100', 'prime note')");
    const QByteArray oldPicture("GIF89a vecchio banner");
    exec(archive(), "INSERT INTO TCLIENTE (ID, CODICE, IMG, NOMEFILE) VALUES (1, 7, ?, 'a.gif')",
         {oldPicture});
    dm->TSTRubrica->commit();
    dm->TSTRubrica->start();
    dm->TRubrica->open();
    dm->TSTCliente->commit();
    dm->TSTCliente->start();
    dm->TCliente->open();

    // Another user changes the notes; the card then changes the phone.
    exec(archive(), "UPDATE TRUBRICA SET EXTRA = 'note di un altro' WHERE ID = 1");
    TableView &contacts = *dm->TRubrica;
    ASSERT_TRUE(contacts.locate("ID", 1));
    contacts.setValue("TELLAVORO", "0200");
    contacts.post();
    dm->TSTRubrica->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT TELLAVORO FROM TRUBRICA WHERE ID = 1")[0].toString(),
              "0200");

    // A new banner over the picture the row holds.
    const QByteArray newPicture("GIF89a nuovo banner, un po' più lungo");
    TableView &client = *dm->TCliente;
    ASSERT_TRUE(client.locate("ID", 1));
    client.setValue("IMG", newPicture);
    client.setValue("NOMEFILE", "b.gif");
    client.post();
    dm->TSTCliente->commit();
    EXPECT_EQ(firstRow(archive(), "SELECT IMG, NOMEFILE FROM TCLIENTE WHERE ID = 1"),
              (QVariantList{newPicture, "b.gif"}));
}
