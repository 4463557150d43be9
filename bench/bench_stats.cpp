// The yearly statistics on a large archive: 200,000 entries over 20 years with 500
// counterparts. Every figure is printed next to one plain grouped pass over the same
// year's entries, measured in the same run, so the ratio says what the window adds
// to reading the year once.
//
//   bench_stats [folder]   (default /tmp/taccuro-bench-stats; the archive is kept there)

#include "benchsupport.h"
#include "stats/tfstatistiche.h"
#include "statscore/yearstatistics.h"
#include "store/query.h"
#include "store/tdm.h"

#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::timedMs;

constexpr int kEntries = 200000;
constexpr int kCounterparts = 500;
const QDate kFirstDay(2005, 1, 1);
const QDate kLastDay(2024, 12, 31);

// 500 counterpart names, some with an apostrophe, and eleven categories.
QStringList counterpartNames()
{
    const char *const names[] = {"Rossi",    "Bianchi", "Verdi",    "Esposito", "Romano",
                                 "Colombo",  "Ricci",   "Marino",   "Greco",    "Bruno",
                                 "Gallo",    "Conti",   "De Luca",  "Mancini",  "Costa",
                                 "Giordano", "Rizzo",   "Lombardi", "Moretti",  "D'Angelo",
                                 "Barbieri", "Fontana", "Santoro",  "Mariani",  "Rinaldi"};
    const char *const kinds[] = {"S.r.l.",      "S.p.A.",      "& C. s.n.c.", "Caffè",
                                 "Studio",      "Officina",    "Ferramenta",  "L'Emporio",
                                 "Trasporti",   "Servizi",     "Impianti",    "Edilizia",
                                 "Alimentari",  "Farmacia",    "Tipografia",  "Ottica",
                                 "Autoricambi", "Elettronica", "Arredamenti", "Consulenze"};
    QStringList out;
    for (const char *k : kinds)
        for (const char *n : names)
            out << QString::fromUtf8(k) + QLatin1Char(' ') + QString::fromUtf8(n);
    return out.mid(0, kCounterparts);
}

// Entries in date order, IDs in creation order: mostly cash or bank movements with
// cents, a few off-cash amounts, one in ten without a counterpart.
void fillJournal(const QString &archive, const Settings &settings)
{
    BenchSupport::fillJournal(archive, settings, 20240502, kEntries, kFirstDay, kLastDay,
                              counterpartNames(), [](int i, const BenchSupport::Pick &) {
                                  return QStringLiteral("Movimento n. %1").arg(i + 1);
                              });
}

// The baselines: the year's entries read once in one plain statement grouped by
// month, and grouped by month and the grouping's column (the shape of answer the
// summary needs), plain sums of the amounts, every row of the answer read.
double plainPass(TDM &dm, int year, const QString &column = QString())
{
    const QString by = column.isEmpty() ? QStringLiteral("EXTRACT(MONTH FROM DATA)")
                                        : column + QStringLiteral(", EXTRACT(MONTH FROM DATA)");
    return timedMs([&] {
        Query q(*dm.TSGenerico,
                QStringLiteral("SELECT %1, SUM(CASSAAVERE), SUM(CASSADARE), SUM(BANCAAVERE), "
                               "SUM(BANCADARE), SUM(FUORICASSA) FROM TPNOTA "
                               "WHERE DATA >= ? AND DATA < ? GROUP BY %1")
                    .arg(by));
        q.bindAll({QDate(year, 1, 1), QDate(year + 1, 1, 1)});
        q.execute();
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                q.value(i);
    });
}

// A step measured `rounds` times, each time next to both baselines.
struct Figure
{
    std::vector<double> step, month, value;
};

void line(const char *what, const Figure &f)
{
    const double ms = median(f.step), month = median(f.month), value = median(f.value);
    std::printf("%-46s %8.2f ms | by month %6.2f ms  ratio %6.2f | by value %6.2f ms  "
                "ratio %6.2f\n",
                what, ms, month, ms / month, value, ms / value);
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-stats");
    const QString &folder = app.folder();
    BenchSupport::ensureArchive(
        folder, QStringLiteral("journal-%1-%2.done").arg(kEntries).arg(kCounterparts),
        QStringLiteral("%1 entries").arg(kEntries), fillJournal);
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    const int year = 2023;
    const int yearRows =
        Query::scalar(*dm.TSGenerico,
                      QStringLiteral("SELECT COUNT(*) FROM TPNOTA WHERE DATA >= ? AND DATA < ?"),
                      {QDate(year, 1, 1), QDate(year + 1, 1, 1)})
            .toInt();
    std::printf("%d entries in %d\n", yearRows, year);
    plainPass(dm, year); // warms the engine's page cache like any earlier use would
    YearStatistics(*dm.TSGenerico).values(Stats::Grouping::Categoria);

    const QString categories = YearStatistics::column(Stats::Grouping::Categoria);
    const QString counterparts = YearStatistics::column(Stats::Grouping::Controparte);
    auto measure = [&](Figure &f, int y, const QString &column, const std::function<void()> &s) {
        f.step.push_back(timedMs(s));
        f.month.push_back(plainPass(dm, y));
        f.value.push_back(plainPass(dm, y, column));
    };

    Figure show;
    for (int i = 0; i < 7; ++i)
        measure(show, year, categories, [&] {
            TFStatistiche w(nullptr, year);
            w.show();
        });
    line("showing the window (categories read, one pass)", show);

    TFStatistiche w(nullptr, year);
    w.show();
    Figure years;
    for (int i = 0; i < 12; ++i) {
        const int to = year - 1 - i % 3;
        measure(years, to, categories, [&] { w.yearBox()->setValue(to); });
    }
    line("changing the year", years);

    w.yearBox()->setValue(year);
    Figure first;
    for (int i = 0; i < 5; ++i) {
        TFStatistiche fresh(nullptr, year);
        fresh.show();
        measure(first, year, counterparts,
                [&] { QTest::mouseClick(fresh.counterpartButton(), Qt::LeftButton); });
    }
    line("first switch to \"Controparte\" (values read)", first);
    Figure walk, grouped;
    for (int i = 0; i < 5; ++i) {
        measure(walk, year, counterparts, [&] {
            YearStatistics::indexedValues(*dm.TSGenerico, Stats::Grouping::Controparte);
        });
        measure(grouped, year, counterparts, [&] {
            YearStatistics::groupedValues(*dm.TSGenerico, Stats::Grouping::Controparte);
        });
    }
    line("  its counterparts read by walking the index", walk);
    line("  (the same read by grouping the journal)", grouped);

    QTest::mouseClick(w.counterpartButton(), Qt::LeftButton);
    Figure toCounterparts, toCategories;
    for (int i = 0; i < 7; ++i) {
        measure(toCategories, year, categories,
                [&] { QTest::mouseClick(w.categoryButton(), Qt::LeftButton); });
        measure(toCounterparts, year, counterparts,
                [&] { QTest::mouseClick(w.counterpartButton(), Qt::LeftButton); });
    }
    line("switching to \"Categoria\" again", toCategories);
    line("switching to \"Controparte\" again", toCounterparts);
    std::printf("  (%d counterpart rows, %d category rows)\n",
                int(YearStatistics(*dm.TSGenerico).values(Stats::Grouping::Controparte).size()),
                int(YearStatistics(*dm.TSGenerico).values(Stats::Grouping::Categoria).size()));

    // The same figures with one statement per month and kind, and one per value and
    // month: 24 + 12 per category, 24 + 12 per counterpart.
    for (const Stats::Grouping g : {Stats::Grouping::Categoria, Stats::Grouping::Controparte}) {
        YearStatistics figures(*dm.TSGenerico);
        const QStringList values = figures.values(g);
        Stats::VTStats table;
        Stats::VTRiepilogo summary;
        Figure f;
        for (int i = 0; i < 3; ++i)
            measure(f, year, YearStatistics::column(g), [&] {
                YearStatistics::fillMonthByMonth(*dm.TSGenerico, year, g, values, table, summary);
            });
        const QString what =
            QStringLiteral("month by month, %1 (%2 statements)")
                .arg(g == Stats::Grouping::Categoria ? "categories" : "counterparts")
                .arg(24 + 12 * values.size());
        line(qPrintable(what), f);
    }
    return 0;
}
