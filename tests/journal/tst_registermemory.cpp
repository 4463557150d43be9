#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "registerdriver.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/typing.h"
#include "support/windowdriver.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <malloc.h>

namespace {

// The process's resident size in megabytes, as the system counts it.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

constexpr int kEntries = 100000;
const QDate kFirst(2010, 1, 1);
const QDate kLast(2019, 12, 31);

} // namespace

// The register window over a journal large enough that holding it shows in the
// resident size (100,000 entries with long operations, some 40 MB of their own):
// the memory the whole journal takes goes back to the system when the window shows
// one month again or closes, and saving with the whole journal shown does not add
// to it. States of the process are compared, never times.
class RegisterMemoryTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // The address checker keeps freed memory aside to catch late uses: the
        // resident size then says nothing of what the program gives back.
        GTEST_SKIP() << "resident sizes mean nothing under the address checker";
#endif
        ArchiveFixture::SetUp();
        openSession();
        const QString padding(150, QLatin1Char('x'));
        const int days = int(kFirst.daysTo(kLast)) + 1;
        Query ins(*dm->TSGenerico,
                  "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, GRUPPO, CASSAAVERE, "
                  "CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES (?, ?, ?, ?, 'Varie', "
                  "?, 0, 0, 0, 0)");
        for (int i = 1; i <= kEntries; ++i) {
            ins.bindAll({i, kFirst.addDays(qint64(i) * days / (kEntries + 1)),
                         QStringLiteral("Incasso %1 %2").arg(i).arg(padding),
                         QStringLiteral("Cliente %1").arg(i % 40), (i % 997) / 100.0 + 1});
            ins.execute();
        }
        dm->TSGenerico->commit();
        dm->TSTPNota->commit(); // the journal's snapshot now sees them
    }
    void TearDown() override
    {
        m_register.reset();
        ArchiveFixture::TearDown();
    }

    TFElencoPNota &window()
    {
        if (!m_register) {
            m_register = std::make_unique<TFElencoPNota>();
            EXPECT_TRUE(showActive(m_register.get()));
        }
        return *m_register;
    }
    int rows()
    {
        return child<QTableView>(window(), "registerGrid")->model()->rowCount();
    }
    void wholeJournal()
    {
        typeDate(window(), "toBox", "31122019");
        typeDate(window(), "fromBox", "01012010");
    }

    std::unique_ptr<TFElencoPNota> m_register;
};

TEST_F(RegisterMemoryTest, TheWholeJournalsMemoryComesBackAndSavesDoNotGrowIt)
{
    window();
    choose(window(), 3, 2015);
    ASSERT_GT(rows(), 0);
    malloc_trim(0);
    const double oneMonth = residentMb();

    wholeJournal();
    ASSERT_EQ(rows(), kEntries);
    const double whole = residentMb();
    // Else the bound below would not tell memory given back from memory never taken.
    ASSERT_GT(whole - oneMonth, 30) << "the whole journal took only " << whole - oneMonth << " MB";

    choose(window(), 3, 2015);
    EXPECT_LT(residentMb(), oneMonth + 30) << "one month again, the whole journal was " << whole;

    // Saves with the whole journal shown: the first few settle the engine's and the
    // window's caches, the next fifty must leave the size where it was.
    wholeJournal();
    ASSERT_EQ(rows(), kEntries);
    auto *grid = child<QTableView>(window(), "registerGrid");
    const auto save = [&](int i) {
        window().setCurrentRow(kEntries / 2);
        onEditor<TFPNota>([i](TFPNota &e) {
            QLineEdit *amount = e.findChild<QLineEdit *>("EImporto");
            amount->selectAll();
            typeText(amount, QString::number(10 + i % 50));
            QTest::keyClick(&e, Qt::Key_F10);
        });
        child<QPushButton>(window(), "BModifica")->click();
    };
    for (int i = 0; i < 5; ++i)
        save(i);
    const double beforeSaves = residentMb();
    for (int i = 0; i < 50; ++i)
        save(i);
    EXPECT_EQ(grid->model()->rowCount(), kEntries);
    EXPECT_LT(residentMb(), beforeSaves + 10) << "before the fifty saves " << beforeSaves;
    EXPECT_EQ(firstRow(archive(), "SELECT CASSAAVERE FROM TPNOTA WHERE ID = ?",
                       {window().rowSet().id(kEntries / 2)})[0]
                  .toDouble(),
              10 + 49 % 50);

    // Closed, the window gives the rows back too.
    window().close();
    QCoreApplication::processEvents();
    EXPECT_LT(residentMb(), oneMonth + 30) << "closed, the whole journal was " << whole;
}
