// The program's own check of the closed period, before the archive's trigger: the
// closing day itself is closed, the day after it open.
#include "journalcore/closedperiod.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

class ClosingDayTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
};

TEST_F(ClosingDayTest, TheClosingDayIsClosedAndTheNextOneOpen)
{
    const QDate closing(2024, 3, 31);
    ClosedPeriod period(*dm);
    EXPECT_TRUE(period.refusalFor(closing).isEmpty()); // nothing closed yet
    period.setClosedUpTo(closing);
    ASSERT_EQ(period.closedUpTo(), closing);
    struct Case
    {
        QDate day;
        bool closed;
    };
    for (const Case &c :
         {Case{QDate(2023, 1, 1), true}, Case{closing.addDays(-1), true}, Case{closing, true},
          Case{closing.addDays(1), false}, Case{QDate(2025, 1, 1), false}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(!period.refusalFor(c.day).isEmpty(), c.closed);
        // A new entry of that day, as the editor asks before saving it.
        EXPECT_EQ(period.refusesSaving(0, c.day), c.closed);
    }
}
