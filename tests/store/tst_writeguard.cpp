#include "store/dberror.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <functional>
#include <stdexcept>

// The one way the windows write: what a guard commits stands, what it leaves (an
// exception, an early return) is taken back, and the transaction keeps its snapshot.
class WriteGuardTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
    int banks() const { return firstRow(archive(), "SELECT COUNT(*) FROM TBANCHE")[0].toInt(); }
    void insertBank(int id)
    {
        Query::run(*dm->TSTBanche, "INSERT INTO TBANCHE (ID, BANCA) VALUES (?, 'Banca')", {id});
    }
};

TEST_F(WriteGuardTest, CommittedWriteStandsAndALeftOneIsTakenBack)
{
    const int before = banks();
    {
        WriteGuard write(*dm->TSTBanche);
        insertBank(101);
        write.commit();
        EXPECT_TRUE(write.isCommitted());
    }
    EXPECT_EQ(banks(), before + 1);

    const struct
    {
        const char *how;
        std::function<void()> leave;
    } cases[] = {
        {"early return", [] {}},
        {"exception", [] { throw std::runtime_error("stopped"); }},
        {"archive error", // a text longer than the column
         [] {
             Query::run(*DM->TSTBanche, "INSERT INTO TBANCHE (ID, BANCA) VALUES (103, ?)",
                        {QString(300, QLatin1Char('x'))});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        try {
            WriteGuard write(*dm->TSTBanche);
            insertBank(102);
            c.leave();
        } catch (const std::exception &) {
        }
        dm->TSTBanche->commit(); // whatever the transaction still holds
        EXPECT_EQ(banks(), before + 1);
    }
}

// Taking back one write keeps the transaction and what it sees: a row another
// program changed meanwhile is not seen, and earlier writes of the transaction stay.
TEST_F(WriteGuardTest, TakingBackKeepsTheSnapshotAndTheEarlierWrites)
{
    Transaction &tr = *dm->TSTBanche;
    insertBank(201); // an earlier write of the transaction, not yet committed
    const QVariant seen = Query::scalar(tr, "SELECT COUNT(*) FROM TBANCHE");
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (300, 'Altrove')");
    const quint64 writes = tr.writeCount();
    {
        WriteGuard write(tr);
        insertBank(202);
    }
    EXPECT_GT(tr.writeCount(), writes + 1); // the undoing counts as a write
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(Query::scalar(tr, "SELECT COUNT(*) FROM TBANCHE"), seen);
    tr.commit();
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TBANCHE WHERE ID IN (201, 202)")[0].toInt(),
              1);
}
