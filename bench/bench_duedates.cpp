// The due-date schedule on a large archive: 20,000 due dates over ten years. Each
// refresh of the window (a quick-search keystroke, a change of "Dal" or "Al") is
// timed through the real window and printed next to the time of fetching the same
// rows with one plain statement in the same run, so the ratio says what the window
// adds to the fetch.
//
//   bench_duedates [folder]   (default /tmp/taccuro-bench-duedates; the archive is kept)

#include "benchsupport.h"
#include "duedates/schedulefilter.h"
#include "duedates/tfelencoscadenze.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/typing.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

constexpr int kDueDates = 20000;
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2029, 12, 31);

// Due dates in no particular order of entry, as a schedule grows: bills, taxes,
// instalments, most of the past ones completed, a counterpart on most.
void fillSchedule(const QString &archive, const Settings &settings)
{
    static const char *const kWhat[] = {
        "Bolletta luce", "Bolletta gas",      "Canone affitto",  "F24 imposte",
        "Rata leasing",  "Fattura fornitore", "Stipendi",        "Contributi INPS",
        "Assicurazione", "Rinnovo dominio",   "IVA trimestrale", "Manutenzione caldaia"};
    const QStringList counterparts = BenchSupport::counterparts();
    std::mt19937 rng(20240601);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const int days = int(kFirstDay.daysTo(kLastDay)) + 1;
    const QDate today = QDate::currentDate();
    BenchSupport::bulkInsert(
        archive, settings,
        QStringLiteral("INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, "
                       "DATA, COMPLETATO, IMPORTO) VALUES (?, ?, ?, ?, ?, ?)"),
        kDueDates, [&](int i) {
            const QDate day = kFirstDay.addDays(pick(days));
            const QString what = QString::fromLatin1(kWhat[pick(12)]) + QStringLiteral(" n. ") +
                                 QString::number(pick(999) + 1);
            const QVariant party =
                pick(8) == 0 ? QVariant() : QVariant(counterparts[pick(counterparts.size())]);
            const int done = day < today ? (pick(10) < 9 ? 1 : 0) : 0;
            return QVariantList{i + 1, what, party, day, done, (pick(300000) + 1) / 100.0};
        });
}

// The baseline: the rows the window shows, read with one plain statement, every
// column, under the same condition.
double fetch(TDM &dm, const ScheduleFilter &f, int *rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    const ScheduleFilter::Condition c = f.condition();
    Query q(*dm.TSTScadenze, QStringLiteral("SELECT ID, DESCRIZIONE, CONTROPARTE, DATA, "
                                            "COMPLETATO, IMPORTO FROM TSCADENZE WHERE %1 "
                                            "ORDER BY DATA")
                                 .arg(c.sql));
    q.bindAll(c.params);
    q.execute();
    int n = 0;
    while (q.next()) {
        for (int i = 0; i < 6; ++i)
            q.value(i);
        ++n;
    }
    if (rows)
        *rows = n;
    return msSince(t);
}

// One user step on the window: the refresh it runs (selection, read, grid model,
// footer), then, apart, the repaint it leaves for the event loop.
struct Timing
{
    std::vector<double> refresh, paint, base;
};

void step(Timing &t, const std::function<void()> &act)
{
    QElapsedTimer clock;
    clock.start();
    act();
    t.refresh.push_back(msSince(clock));
    clock.restart();
    QCoreApplication::processEvents();
    t.paint.push_back(msSince(clock));
}

void line(const char *what, const Timing &t, int rows)
{
    const double refresh = median(t.refresh);
    const double paint = median(t.paint);
    const double base = median(t.base);
    BenchSupport::printFigure(what, refresh, base,
                              QString::asprintf("   with repaint %7.2f ms  ratio %5.2f  (%d rows)",
                                                refresh + paint, (refresh + paint) / base, rows),
                              {46, 7, 7});
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-duedates");
    const QString &folder = app.folder();
    BenchSupport::ensureArchive(folder, QStringLiteral("duedates-%1.done").arg(kDueDates),
                                QStringLiteral("%1 due dates").arg(kDueDates), fillSchedule);
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;

    TFElencoScadenze window;
    window.show();
    QCoreApplication::processEvents();
    QLineEdit *search = window.quickSearch();
    QDateEdit *from = window.periodFrom();
    QDateEdit *to = window.periodTo();
    int rows = 0;

    // A month of the schedule, completed ones hidden: what the window opens on.
    const auto setPeriod = [&](const QDate &a, const QDate &b) {
        to->setDate(kLastDay);
        from->setDate(a);
        to->setDate(b);
    };
    setPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31));
    fetch(dm, window.filter()); // warms the engine's page cache like any earlier use

    // "Al" moved month by month, then "Dal" after it.
    Timing month;
    for (int round = 0; round < 3; ++round) {
        for (int m = 1; m <= 12; ++m) {
            const auto [first, last] = ScheduleFilter::monthOf(QDate(2024, m, 1));
            from->setDate(first);
            step(month, [&] { to->setDate(last); });
            month.base.push_back(fetch(dm, window.filter(), &rows));
            step(month, [&] { from->setDate(first.addDays(1)); });
            month.base.push_back(fetch(dm, window.filter(), &rows));
        }
    }
    line("\"Dal\"/\"Al\" changed, one month", month, rows);

    // A year with the completed ones shown, then the whole ten years.
    window.hideCompleted()->setChecked(false);
    Timing year;
    for (int y = 2020; y <= 2029; ++y) {
        setPeriod(QDate(y, 1, 2), QDate(y, 12, 31));
        step(year, [&] { from->setDate(QDate(y, 1, 1)); });
        year.base.push_back(fetch(dm, window.filter(), &rows));
    }
    line("\"Dal\" changed, one year, completed shown", year, rows);
    Timing whole;
    for (int i = 0; i < 5; ++i) {
        setPeriod(kFirstDay.addDays(1), kLastDay);
        step(whole, [&] { from->setDate(kFirstDay); });
        whole.base.push_back(fetch(dm, window.filter(), &rows));
    }
    line("\"Dal\" changed, whole schedule", whole, rows);

    // Quick search, one keystroke at a time, in a month and in the whole schedule.
    const QString typed = QStringLiteral("rossi");
    const auto keystrokes = [&](const char *what) {
        Timing keys;
        for (int round = 0; round < 5; ++round) {
            search->clear();
            for (const QChar ch : typed) {
                step(keys, [&] { typeText(search, QString(ch)); });
                keys.base.push_back(fetch(dm, window.filter(), &rows));
            }
        }
        line(what, keys, rows);
    };
    window.hideCompleted()->setChecked(true);
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    keystrokes("quick-search keystroke, one month");
    window.hideCompleted()->setChecked(false);
    setPeriod(kFirstDay, kLastDay);
    keystrokes("quick-search keystroke, whole schedule");
    Timing accent;
    for (int i = 0; i < 5; ++i) {
        search->setText(QStringLiteral("caff"));
        step(accent, [&] { typeText(search, QStringLiteral("è")); });
        accent.base.push_back(fetch(dm, window.filter(), &rows));
    }
    line("quick-search \"caffè\", whole schedule", accent, rows);
    return 0;
}
