#include "statscore/yearstatistics.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include "statscore/journalentries.h"

#include <QDate>

#include <map>

using namespace Stats;

namespace {

// Money written as cents, held as millionths.
constexpr Micros cents(qint64 c)
{
    return c * 10000;
}

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

const QString kBar = QStringLiteral("Bar dell'Angolo");
const QString kAquila = QStringLiteral("L'Aquila S.p.A.");
const QString kRossi = QStringLiteral("Rossi S.r.l.");

// Every case the figures must get right, over 2012 (a leap year) to 2014.
std::vector<JournalEntry> edgeCases()
{
    std::vector<JournalEntry> e = {
        JournalEntry(1, d(2012, 2, 29)).cassaAvere(100.10).gruppo("Incassi").controparte(kRossi),
        JournalEntry(2, d(2012, 3, 1)).cassaDare(5.55).gruppo("Incassi"),
        JournalEntry(3, d(2012, 12, 31)).cassaAvere(888.0).gruppo("Solo 2012"),
        JournalEntry(4, d(2013, 1, 1)).cassaAvere(10.0).gruppo(kBar),
        JournalEntry(5, d(2013, 1, 31)).cassaDare(2.50).gruppo(kBar),
        JournalEntry(6, d(2013, 2, 28)).bancaAvere(200.0).gruppo("Incassi").controparte(kAquila),
        JournalEntry(7, d(2013, 3, 1))
            .bancaDare(30.30)
            .gruppo("Spese bancarie")
            .controparte(kAquila),
        // A category that differs only in case is a category of its own.
        JournalEntry(8, d(2013, 3, 15)).cassaAvere(1.0).gruppo("INCASSI"),
        // No category and no counterpart: NULL, and the empty text another program left.
        JournalEntry(9, d(2013, 5, 15)).cassaAvere(7.0),
        JournalEntry(10, d(2013, 5, 16)).bancaAvere(3.0).gruppo("").controparte(""),
        // An entry whose amounts are all NULL.
        JournalEntry(11, d(2013, 8, 10)).gruppo("Varie"),
        // Off-cash only, on the last day of the year.
        JournalEntry(12, d(2013, 12, 31)).fuoriCassa(40.0).gruppo("Rimborsi").controparte(kRossi),
        JournalEntry(13, d(2014, 1, 1)).cassaAvere(999.0).gruppo("Rimborsi"),
    };
    // Two texts with one hash in the engine ("AQ" and "BA"), in the same month.
    e.push_back(JournalEntry(60, d(2013, 9, 3)).cassaAvere(11.0).gruppo("AQ").controparte("AQ"));
    e.push_back(JournalEntry(61, d(2013, 9, 4)).cassaDare(4.0).gruppo("BA").controparte("BA"));
    // Thirty times 0,10: exactly 3,00, which a sum of doubles misses.
    for (int i = 0; i < 30; ++i)
        e.push_back(JournalEntry(100 + i, d(2013, 7, 1 + i)).cassaAvere(0.10).gruppo("Varie"));
    return e;
}

// The table side by side with an expected one, month by month.
void expectTable(const VTStats &got, const VTStats &want, const char *what)
{
    for (size_t m = 0; m < 12; ++m) {
        const VTStatsRow &g = got.rows[m], &w = want.rows[m];
        SCOPED_TRACE(std::string(what) + ", month " + std::to_string(m + 1));
        EXPECT_EQ(g.NMese, w.NMese);
        EXPECT_EQ(g.Mese, w.Mese);
        EXPECT_EQ(g.EntrateCassa, w.EntrateCassa);
        EXPECT_EQ(g.UsciteCassa, w.UsciteCassa);
        EXPECT_EQ(g.EntrateBanca, w.EntrateBanca);
        EXPECT_EQ(g.UsciteBanca, w.UsciteBanca);
        EXPECT_EQ(g.FuoriCassa, w.FuoriCassa);
    }
}

void expectSummary(const VTRiepilogo &got, const VTRiepilogo &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (qsizetype r = 0; r < got.size(); ++r) {
        SCOPED_TRACE(std::string(what) + ", row \"" + want[r].Descrizione.toStdString() + "\"");
        EXPECT_EQ(got[r].Descrizione, want[r].Descrizione);
        for (size_t m = 0; m < 12; ++m)
            EXPECT_EQ(got[r].mesi[m], want[r].mesi[m]) << "month " << m + 1;
    }
}

std::map<QString, std::array<Micros, 12>> byDescription(const VTRiepilogo &summary)
{
    std::map<QString, std::array<Micros, 12>> out;
    for (const VTRiepilogoRow &r : summary) {
        EXPECT_EQ(out.count(r.Descrizione), 0u) << "two rows " << r.Descrizione.toStdString();
        out[r.Descrizione] = r.mesi;
    }
    return out;
}

} // namespace

class YearStatisticsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        insertEntries(*dm->TSTPNota, edgeCases());
        stats = std::make_unique<YearStatistics>(*dm->TSGenerico);
    }
    void TearDown() override
    {
        stats.reset();
        ArchiveFixture::TearDown();
    }

    std::unique_ptr<YearStatistics> stats;
};

// The grouped pass gives exactly what the plain per-month statements give, for every
// year and both groupings, to the last digit.
TEST_F(YearStatisticsTest, GroupedPassEqualsTheMonthByMonthStatements)
{
    // The fixture's "AQ" and "BA" share a hash, so the pass meets a hash collision.
    EXPECT_EQ(Query::scalar(*dm->TSGenerico, "SELECT HASH('AQ') - HASH('BA') FROM RDB$DATABASE")
                  .toLongLong(),
              0);
    int collisions = 0;
    for (const Grouping g : {Grouping::Categoria, Grouping::Controparte}) {
        for (int year = 2011; year <= 2014; ++year) {
            VTStats grouped, plain;
            VTRiepilogo groupedRows, plainRows;
            stats->fill(year, g, grouped, groupedRows);
            YearStatistics::fillMonthByMonth(*dm->TSGenerico, year, g, stats->values(g), plain,
                                             plainRows);
            const std::string what =
                YearStatistics::column(g).toStdString() + " " + std::to_string(year);
            // Only 2013 holds the two texts with one hash (as category and as
            // counterpart): only its passes run again keyed by the text.
            collisions += year == 2013;
            EXPECT_EQ(stats->exactPasses(), collisions) << what;
            expectTable(grouped, plain, what.c_str());
            expectSummary(groupedRows, plainRows, what.c_str());
        }
    }
}

TEST_F(YearStatisticsTest, MonthlyTableOf2013)
{
    VTStats table;
    VTRiepilogo summary;
    stats->fill(2013, Grouping::Categoria, table, summary);
    struct Want
    {
        int month;
        qint64 ec, uc, eb, ub, fc, saldo;
    };
    // Months not listed have no entry, or only NULL amounts (August): all 0.
    const Want want[] = {
        {1, 1000, 250, 0, 0, 0, 750},   // 1 and 31 January both counted
        {2, 0, 0, 20000, 0, 0, 20000},  // 28 February is February's last day in 2013
        {3, 100, 0, 0, 3030, 0, -2930}, // 1 March
        {5, 700, 0, 300, 0, 0, 1000},   // the entries without a category count too
        {7, 300, 0, 0, 0, 0, 300},      // thirty times 0,10
        {9, 1100, 400, 0, 0, 0, 700},   // two texts under one hash
        {12, 0, 0, 0, 0, 4000, 0},      // off-cash moves no balance
    };
    VTStats expected;
    for (const Want &w : want) {
        VTStatsRow &r = expected.rows[size_t(w.month - 1)];
        r.EntrateCassa = cents(w.ec);
        r.UsciteCassa = cents(w.uc);
        r.EntrateBanca = cents(w.eb);
        r.UsciteBanca = cents(w.ub);
        r.FuoriCassa = cents(w.fc);
        EXPECT_EQ(r.Saldo(), cents(w.saldo)) << "month " << w.month;
    }
    expectTable(table, expected, "2013");
    EXPECT_EQ(table.rows[3].Mese, "Aprile");
    EXPECT_EQ(table.rows[3].Saldo(), 0);
    EXPECT_EQ(table.rows[11].Saldo(), 0);
    EXPECT_EQ(table.rows[11].SaldoCassa(), 0);
}

TEST_F(YearStatisticsTest, FebruaryOfALeapYearEndsOnThe29th)
{
    VTStats table;
    VTRiepilogo summary;
    stats->fill(2012, Grouping::Categoria, table, summary);
    EXPECT_EQ(table.rows[1].EntrateCassa, cents(10010));
    EXPECT_EQ(table.rows[2].UsciteCassa, cents(555));
    EXPECT_EQ(table.rows[11].EntrateCassa, cents(88800)); // 31 December
    stats->fill(2014, Grouping::Categoria, table, summary);
    EXPECT_EQ(table.rows[0].EntrateCassa, cents(99900)); // 1 January, not in 2013
}

TEST_F(YearStatisticsTest, SummaryByCategoryOf2013)
{
    VTStats table;
    VTRiepilogo summary;
    stats->fill(2013, Grouping::Categoria, table, summary);
    const auto rows = byDescription(summary);
    auto month = [](std::initializer_list<std::pair<int, qint64>> figures) {
        std::array<Micros, 12> a{};
        for (const auto &[m, c] : figures)
            a[size_t(m - 1)] = cents(c);
        return a;
    };
    const std::map<QString, std::array<Micros, 12>> want = {
        // NULL and the empty text share the one row with the empty description.
        {QString(), month({{5, 1000}})},
        {kBar, month({{1, 750}})},
        {"INCASSI", month({{3, 100}})},
        {"Incassi", month({{2, 20000}})},
        {"Rimborsi", month({{12, 4000}})}, // off-cash counts in the summary
        {"Solo 2012", month({})},          // entries only in another year
        {"Spese bancarie", month({{3, -3030}})},
        {"Varie", month({{7, 300}})},
        {"AQ", month({{9, 1100}})},
        {"BA", month({{9, -400}})},
    };
    EXPECT_EQ(rows, want);

    // The summary's total is the table's cash, bank and off-cash together.
    Micros summaryTotal = 0, tableTotal = 0;
    for (const VTRiepilogoRow &r : summary)
        summaryTotal += r.Totale();
    for (const VTStatsRow &r : table.rows)
        tableTotal += r.SaldoCassa() + r.SaldoBanca() + r.FuoriCassa;
    EXPECT_EQ(summaryTotal, tableTotal);
    EXPECT_EQ(summaryTotal, cents(23820));
}

TEST_F(YearStatisticsTest, SummaryByCounterpartOf2013)
{
    VTRiepilogo summary;
    stats->fillSummary(2013, Grouping::Controparte, summary);
    const auto rows = byDescription(summary);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.at("AQ")[8], cents(1100));
    EXPECT_EQ(rows.at("BA")[8], cents(-400));
    EXPECT_EQ(rows.at(kAquila)[1], cents(20000));
    EXPECT_EQ(rows.at(kAquila)[2], cents(-3030));
    EXPECT_EQ(rows.at(kRossi)[11], cents(4000));
    EXPECT_EQ(rows.at(kRossi)[1], 0); // its February entry is of 2012
    const auto &none = rows.at(QString());
    EXPECT_EQ(none[0], cents(750));
    EXPECT_EQ(none[4], cents(1000));
    EXPECT_EQ(none[6], cents(300));
}

// The values are read once per grouping; a value written after that still has its
// row, so the summary never loses an amount.
TEST_F(YearStatisticsTest, ValuesAreReadOncePerGrouping)
{
    VTStats table;
    VTRiepilogo summary;
    stats->fill(2013, Grouping::Categoria, table, summary);
    stats->fill(2012, Grouping::Categoria, table, summary);
    stats->fillSummary(2012, Grouping::Controparte, summary);
    stats->fill(2013, Grouping::Controparte, table, summary);
    stats->fillSummary(2013, Grouping::Categoria, summary);
    EXPECT_EQ(stats->valueReads(), 2);

    insertEntries(*dm->TSTPNota,
                  {JournalEntry(500, d(2013, 4, 2)).cassaDare(1.25).gruppo("Nuova")});
    stats->fill(2013, Grouping::Categoria, table, summary);
    EXPECT_EQ(stats->valueReads(), 2);
    const auto rows = byDescription(summary);
    ASSERT_EQ(rows.count("Nuova"), 1u);
    EXPECT_EQ(rows.at("Nuova")[3], cents(-125));
    EXPECT_EQ(summary.back().Descrizione, "Nuova");
    EXPECT_EQ(table.rows[3].UsciteCassa, cents(125));
}

// The values read by walking the column's index are those a GROUP BY of the whole
// journal gives, in the same order, beyond the engine's recursion limit too; and an
// archive without the index is read the plain way.
TEST_F(YearStatisticsTest, IndexWalkGivesTheGroupedValues)
{
    std::vector<JournalEntry> many;
    for (int i = 0; i < 1100; ++i)
        many.push_back(JournalEntry(1000 + i, d(2010 + i % 5, 1 + i % 12, 1))
                           .cassaAvere(1.0)
                           .controparte(QStringLiteral("Cliente %1'%2").arg(i % 1050).arg(i % 7)));
    many.push_back(JournalEntry(3000, d(2013, 1, 2)).controparte("cliente 1"));
    many.push_back(JournalEntry(3001, d(2013, 1, 2)).controparte(QString::fromUtf8("Caffè Nero")));
    // A tab after a value sorts before it: the index walk must see it and group.
    many.push_back(JournalEntry(3002, d(2013, 1, 2)).controparte("Cliente 7'0\tbis"));
    insertEntries(*dm->TSTPNota, many);

    for (const Grouping g : {Grouping::Categoria, Grouping::Controparte}) {
        ASSERT_TRUE(YearStatistics::hasIndexOn(*dm->TSGenerico, YearStatistics::column(g)));
        const QStringList grouped = YearStatistics::groupedValues(*dm->TSGenerico, g);
        EXPECT_EQ(YearStatistics::indexedValues(*dm->TSGenerico, g), grouped);
        // NULL, then the empty text: one row with the empty description.
        EXPECT_TRUE(grouped.at(0).isNull());
        EXPECT_EQ(grouped.at(1), QString());
        QStringList merged = grouped.mid(1);
        EXPECT_EQ(stats->values(g), merged);
    }
    EXPECT_GT(stats->values(Grouping::Controparte).size(), 1050);

    Query::run(*dm->TSDatabase, QStringLiteral("DROP INDEX TPNOTA_CONTROPARTE"));
    dm->TSDatabase->commit();
    EXPECT_FALSE(YearStatistics::hasIndexOn(*dm->TSGenerico, "CONTROPARTE"));
    YearStatistics plain(*dm->TSGenerico);
    EXPECT_EQ(plain.values(Grouping::Controparte), stats->values(Grouping::Controparte));
}
