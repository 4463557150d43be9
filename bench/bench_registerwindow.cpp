// The journal register window on the large archive (200,000 entries over 20 years),
// driven as the user drives it on the offscreen platform: a month changed, the whole
// journal shown. Each figure is printed next to the time of fetching the same rows
// with one plain statement in the same run; the ratio says what the window adds.
// Resident memory is shown before the window opens, with the whole journal in it,
// after it closes and after a new window has shown one month.
//
//   bench_registerwindow [folder]   (default /tmp/taccuro-bench, the archive of bench_register)

#include "benchsupport.h"
#include "journal/tfelencopnota.h"
#include "journalcore/journalbalances.h"
#include "journalcore/vttotali.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/scripteddialogs.h"
#include "widgets/datebox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

double residentMb()
{
    return BenchSupport::PeakMemory::mb("VmRSS:");
}

// The baseline: the rows of the period read with one plain statement, every column.
double fetch(TDM &dm, const QDate &from, const QDate &to, int *rows)
{
    RegisterFilter f;
    f.periodStart = from;
    f.periodEnd = to;
    return BenchSupport::fetchJournal(dm, f, rows);
}

// One step of the user's, with everything the window does after it (layout, paint).
template <typename Step> double timed(Step &&step)
{
    QElapsedTimer t;
    t.start();
    step();
    QCoreApplication::processEvents();
    return msSince(t);
}

struct Window
{
    std::unique_ptr<TFElencoPNota> w = std::make_unique<TFElencoPNota>();
    QComboBox *month = w->findChild<QComboBox *>(QStringLiteral("monthBox"));
    QSpinBox *year = w->findChild<QSpinBox *>(QStringLiteral("yearBox"));
    DateBox *from = w->findChild<DateBox *>(QStringLiteral("fromBox"));
    DateBox *to = w->findChild<DateBox *>(QStringLiteral("toBox"));

    Window()
    {
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
    }
    void chooseMonth(int m, int y)
    {
        year->setValue(y);
        month->setCurrentIndex(m);
    }
    // A free period over the whole journal, typed: "Al :", then "Dal :", whose last
    // digit completes the date and starts the refresh that is timed.
    double wholeJournal()
    {
        to->setFocus();
        to->selectAll();
        QTest::keyClicks(to, BenchSupport::kJournalLastDay.toString(QStringLiteral("ddMMyyyy")));
        from->setFocus();
        from->selectAll();
        const QString digits = BenchSupport::kJournalFirstDay.toString(QStringLiteral("ddMMyyyy"));
        QTest::keyClicks(from, digits.left(7));
        return timed([&] { QTest::keyClick(from, digits.at(7).toLatin1()); });
    }
};

void line(const char *what, double ms, double baseMs, int rows)
{
    BenchSupport::printFigure(what, ms, baseMs, QStringLiteral("  (%1 rows)").arg(rows));
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    BenchSupport::ensureJournalArchive(folder);
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    int rows = 0;
    fetch(dm, QDate(2023, 1, 1), QDate(2023, 1, 31), &rows); // warms the page cache
    malloc_trim(0);
    const double before = residentMb();

    double during = 0;
    {
        Window w;
        std::vector<double> month, monthBase;
        for (int round = 0; round < 2; ++round)
            for (int m = 1; m <= 12; ++m) {
                month.push_back(timed([&] { w.chooseMonth(m, 2023); }));
                monthBase.push_back(fetch(dm, QDate(2023, m, 1),
                                          QDate(2023, m, 1).addMonths(1).addDays(-1), &rows));
            }
        line("month changed (median over 2023)", median(month), median(monthBase), rows);

        std::vector<double> whole, wholeBase;
        for (int i = 0; i < 5; ++i) {
            w.chooseMonth(6, 2023);
            whole.push_back(w.wholeJournal());
            wholeBase.push_back(
                fetch(dm, BenchSupport::kJournalFirstDay, BenchSupport::kJournalLastDay, &rows));
        }
        if (w.w->rowSet().size() != rows)
            std::printf("the window shows %d rows, the statement %d\n", w.w->rowSet().size(), rows);
        line("whole journal in the window", median(whole), median(wholeBase), rows);
        during = residentMb();
        w.w->close();
        QCoreApplication::processEvents();
    }
    const double closed = residentMb();
    {
        Window w;
        w.chooseMonth(3, 2023);
        QCoreApplication::processEvents();
        const double reopened = residentMb();
        std::printf("resident memory: before %.0f MB, whole journal shown %.0f MB, "
                    "after closing %.0f MB, reopened on one month %.0f MB\n",
                    before, during, closed, reopened);
    }
    return 0;
}
