// Write guards inside one another, and a commit the archive refuses.
#include "store/dberror.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <stdexcept>

class WriteGuardFailuresTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // Every commit that would store an operation of ID 900 or more is refused (the
        // engine reads the archive's commit triggers when it attaches).
        exec(archive(), "CREATE EXCEPTION TEST_NO_COMMIT 'commit rifiutato'");
        exec(archive(), "CREATE TRIGGER TEST_NO_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                        "IF (EXISTS (SELECT 1 FROM TOPERAZIONI WHERE ID >= 900)) THEN "
                        "EXCEPTION TEST_NO_COMMIT; END");
        openSession();
    }
    void insertBank(int id)
    {
        Query::run(*dm->TSTBanche, "INSERT INTO TBANCHE (ID, BANCA) VALUES (?, 'Banca')", {id});
    }
    QList<QVariantList> banksFrom(int id) const
    {
        return rows(archive(), "SELECT ID FROM TBANCHE WHERE ID >= ? ORDER BY ID", {id});
    }
};

// An inner guard that fails takes back its own writes only; the outer one that fails
// after it takes back its own, and what the transaction wrote before both stays.
TEST_F(WriteGuardFailuresTest, NestedGuardsEachTakeBackTheirOwnWrites)
{
    Transaction &tr = *dm->TSTBanche;
    insertBank(500); // before any guard, not yet committed
    try {
        WriteGuard outer(tr);
        insertBank(501);
        try {
            WriteGuard inner(tr);
            insertBank(502);
            throw std::runtime_error("inner fails");
        } catch (const std::runtime_error &) {
        }
        insertBank(503);
        EXPECT_EQ(Query::scalar(tr, "SELECT COUNT(*) FROM TBANCHE WHERE ID >= 500").toInt(), 3);
        throw std::runtime_error("outer fails");
    } catch (const std::runtime_error &) {
    }
    ASSERT_TRUE(tr.isActive());
    tr.commit();
    EXPECT_EQ(banksFrom(500), (QList<QVariantList>{{500}}));

    // An inner failure under an outer guard that commits: only the inner write goes.
    {
        WriteGuard outer(tr);
        insertBank(511);
        try {
            WriteGuard inner(tr);
            insertBank(512);
            throw std::runtime_error("inner fails");
        } catch (const std::runtime_error &) {
        }
        outer.commit(true);
    }
    EXPECT_EQ(banksFrom(510), (QList<QVariantList>{{511}}));
}

// A commit the archive refuses stores nothing and leaves the view's held-back changes
// held back, so the user can save them again; told to drop them, the guard drops them
// and the view shows the rows as they are stored.
TEST_F(WriteGuardFailuresTest, RefusedCommitKeepsOrDropsTheHeldBackChanges)
{
    TableView &v = *dm->TOperazioni;
    const int before = v.rowCount();
    v.append();
    v.setValue("ID", 900);
    v.setValue("OPERAZIONE", "Trattenuta");
    v.post();
    ASSERT_TRUE(v.hasPendingUpdates());
    EXPECT_THROW(
        {
            WriteGuard write(v);
            write.commit(true);
        },
        DbError);
    EXPECT_TRUE(v.hasPendingUpdates());
    EXPECT_EQ(v.rowCount(), before + 1);
    EXPECT_TRUE(rows(archive(), "SELECT ID FROM TOPERAZIONI WHERE ID >= 900").isEmpty());

    EXPECT_THROW(
        {
            WriteGuard write(v, WriteGuard::OnFailure::DiscardUpdates);
            write.commit(true);
        },
        DbError);
    EXPECT_FALSE(v.hasPendingUpdates());
    EXPECT_EQ(v.rowCount(), before);
    if (!v.transaction().isActive())
        v.transaction().start();
    v.transaction().commit();
    EXPECT_TRUE(rows(archive(), "SELECT ID FROM TOPERAZIONI WHERE ID >= 900").isEmpty());
}
