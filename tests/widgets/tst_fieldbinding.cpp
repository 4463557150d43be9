#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/typing.h"
#include "widgets/fieldbinding.h"

#include <QLineEdit>
#include <QTest>

// What the user types reaches the row at once; what the archive cannot hold is
// refused with a message and never reaches the row.
class FieldBindingTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        dm->TBanche->append();
        dm->TBanche->setValue("ID", 1);
        dm->TBanche->setValue("BANCA", "Banca Sella");
    }
};

TEST_F(FieldBindingTest, TypedTextReachesTheRowAndForeignCharactersAreRefused)
{
    QLineEdit box;
    FieldBinding binding(*dm->TBanche, "BANCA", &box);
    EXPECT_EQ(box.text(), "Banca Sella");

    box.clear();
    typeText(&box, QString::fromUtf8("Caffè €"));
    EXPECT_EQ(dm->TBanche->value("BANCA").toString(), QString::fromUtf8("Caffè €"));
    EXPECT_TRUE(user->notices.isEmpty());

    typeText(&box, QString::fromUtf8("銀"));
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].contains(QString::fromUtf8("銀")));
    EXPECT_EQ(box.text(), QString::fromUtf8("Caffè €"));
    EXPECT_EQ(dm->TBanche->value("BANCA").toString(), QString::fromUtf8("Caffè €"));

    box.clear();
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_TRUE(dm->TBanche->value("BANCA").isNull()); // an emptied box stores NULL
}
