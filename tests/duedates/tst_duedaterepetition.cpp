/*
 * Types due dates into the editor, saves them and compares the archive's contents with the
 * expected series. typeNew() fills and saves a new editor, and occurrences() reads the linked rows
 * back as strings. Questions and notices go through the fixture's user object: an answer is queued
 * before the save that asks for it, and notices pile up in order across editors. Later steps of a
 * test build on the rows left by earlier ones, so their order matters.
 */
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "paymentscore/seriesstore.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/typing.h"
#include "widgets/datebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// Ahead of today, so that no occurrence is made for having passed.
const int kYear = QDate::currentDate().year() + 1;

// Month comes before day: d(1, 31) is 31 January of kYear.
QDate d(int m, int day, int year = kYear)
{
    return {year, m, day};
}

} // namespace

// The due-date editor's repetition on a real archive: a series made, refused, and
// changed in one occurrence or in all that follow.
class DueDateRepetitionTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    // Each occurrence: its date, description, amount in cents and completion.
    QStringList occurrences()
    {
        QStringList out;
        // The inner join keeps only due dates that belong to a series, so a plain one does not
        // show up here. Amounts come out in cents: 500 reads as 50000.
        for (const QVariantList &r :
             rows(archive(), "SELECT S.DATA, S.DESCRIZIONE, CAST(S.IMPORTO * 100 AS INTEGER), "
                             "S.COMPLETATO FROM TSCADENZE S JOIN TRIPETIZIONISCADENZE L ON "
                             "L.SCADENZA = S.ID ORDER BY L.RIPETIZIONE, L.NUMERO"))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[0].toDate().toString("dd/MM/yyyy"), r[1].toString(), r[2].toString(),
                            r[3].toString());
        return out;
    }

    // A new due date typed in the editor, repeated as given.
    bool typeNew(const QDate &date, const QString &description, const QString &amount,
                 const QString &repeat, int end, const QDate &until = {}, int times = 0)
    {
        TFScadenze e(TFScadenze::newDueDate());
        e.show();
        e.dateBox()->setDate(date);
        typeText(e.descriptionBox(), description);
        e.amountBox()->setText(amount);
        e.repeatBox()->setCurrentText(repeat);
        // The index picks how the series ends: the tests pass 0 for no limit, 1 for a last date
        // and 2 for a number of times, which the box shows as "Dopo".
        e.endBox()->setCurrentIndex(end);
        // An invalid date leaves the box untouched, which is how a test saves an end by date with
        // no date given.
        if (until.isValid())
            e.untilBox()->setDate(until);
        if (times)
            e.timesBox()->setValue(times);
        return e.save();
    }
};

TEST_F(DueDateRepetitionTest, AMonthlySeriesFromTheEndOfJanuary)
{
    // Three occurrences are asked for, but saving writes just the first; the next is made when
    // this one is completed.
    ASSERT_TRUE(typeNew(d(1, 31), "Affitto", "500", "Mensile", 2, {}, 3));
    EXPECT_EQ(occurrences(), QStringList({QStringLiteral("31/01/%1 Affitto 50000 0").arg(kYear)}));

    // Completed in the editor: the next one appears, on the month's last day.
    const int first = rows(archive(), "SELECT SCADENZA FROM TRIPETIZIONISCADENZE")[0][0].toInt();
    {
        TFScadenze e(*DueDateStore(*dm).load(first));
        e.show();
        EXPECT_EQ(e.repeatBox()->currentText(), "Mensile");
        EXPECT_EQ(e.endBox()->currentText(), "Dopo");
        EXPECT_EQ(e.timesBox()->value(), 3);
        e.completedBox()->click();
        ASSERT_TRUE(e.save());
        EXPECT_TRUE(user->confirmations.isEmpty()) << "a tick alone changes no series";
    }
    // 31 January plus one month has no 31st to land on, so the date falls back to 28 February, or
    // 29 in a leap year.
    const QString february = QDate::isLeapYear(kYear) ? "29" : "28";
    EXPECT_EQ(occurrences(),
              QStringList({QStringLiteral("31/01/%1 Affitto 50000 1").arg(kYear),
                           QStringLiteral("%1/02/%2 Affitto 50000 0").arg(february).arg(kYear)}));
}

TEST_F(DueDateRepetitionTest, ASeriesEndingBeforeItStartsIsRefused)
{
    EXPECT_FALSE(typeNew(d(3, 1), "Rata", "100", "Trimestrale", 1, d(2, 1)));
    EXPECT_EQ(user->notices.value(0), "Attenzione, la ripetizione termina prima di iniziare!");
    // Same end by date, but no date reaches the box, so a different notice is expected; it is the
    // second in the list because the first refusal's notice stays there.
    EXPECT_FALSE(typeNew(d(3, 1), "Rata", "100", "Trimestrale", 1));
    EXPECT_EQ(user->notices.value(1),
              "Attenzione, non è stata specificata la data di fine della ripetizione!");
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TSCADENZE WHERE DESCRIZIONE = 'Rata'")[0][0],
              0);
    // A refused save must leave no series behind either, not just no due date.
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TRIPETIZIONI")[0][0], 0);
}

// A change of an occurrence asks: "No" changes it alone, "Si" the following ones too.
TEST_F(DueDateRepetitionTest, AChangeOfOneOccurrenceOrOfAllTheFollowing)
{
    ASSERT_TRUE(typeNew(d(1, 10), "Leasing", "300", "Mensile", 0));
    {
        // Two more made, as months go by.
        RecordWrite write(*dm, *dm->TSTScadenze);
        // Advancing to 1 March adds 10 February and also 10 March, the first date still ahead,
        // which makes three with January.
        SeriesStore(*dm, write).advance(d(3, 1));
        write.commit();
    }
    ASSERT_EQ(occurrences().size(), 3);
    const auto ids = [&] {
        QList<int> out;
        for (const QVariantList &r :
             rows(archive(), "SELECT SCADENZA FROM TRIPETIZIONISCADENZE ORDER BY NUMERO"))
            out << r[0].toInt();
        return out;
    };
    const auto change = [&](int id, const QString &amount, bool allFollowing) {
        user->confirmAnswers << allFollowing;
        TFScadenze e(*DueDateStore(*dm).load(id));
        e.show();
        e.amountBox()->setText(amount);
        EXPECT_TRUE(e.save());
        EXPECT_EQ(user->confirmations.last(),
                  "La scadenza fa parte di una serie ripetuta. Modificare anche tutte le "
                  "scadenze successive?");
    };
    change(ids()[1], "310", false);
    EXPECT_EQ(occurrences(), QStringList({QStringLiteral("10/01/%1 Leasing 30000 0").arg(kYear),
                                          QStringLiteral("10/02/%1 Leasing 31000 0").arg(kYear),
                                          QStringLiteral("10/03/%1 Leasing 30000 0").arg(kYear)}));
    // Starting from January, the answer yes also overwrites February's own 310 from the step
    // before.
    change(ids()[0], "320", true);
    EXPECT_EQ(occurrences(), QStringList({QStringLiteral("10/01/%1 Leasing 32000 0").arg(kYear),
                                          QStringLiteral("10/02/%1 Leasing 32000 0").arg(kYear),
                                          QStringLiteral("10/03/%1 Leasing 32000 0").arg(kYear)}));

    // Moved by a day with all the following: the series moves with it.
    user->confirmAnswers << true;
    {
        TFScadenze e(*DueDateStore(*dm).load(ids()[1]));
        e.show();
        // February goes from the 10th to the 12th and March follows to the 12th; January, being
        // earlier, keeps the 10th.
        e.dateBox()->setDate(d(2, 12));
        ASSERT_TRUE(e.save());
    }
    EXPECT_EQ(occurrences(), QStringList({QStringLiteral("10/01/%1 Leasing 32000 0").arg(kYear),
                                          QStringLiteral("12/02/%1 Leasing 32000 0").arg(kYear),
                                          QStringLiteral("12/03/%1 Leasing 32000 0").arg(kYear)}));
}
