#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QDate>

#include <cmath>

#include <memory>
#include <random>
#include <vector>

namespace {

// A double sum rounded to the cent, as the register shows it.
double roundCents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

using Scope = RegisterFilter::Scope;

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// One journal entry; columns not set are NULL.
struct Entry
{
    Entry(int id, const QDate &date) { columns = {{"ID", id}, {"DATA", date}}; }
    Entry &set(const char *column, const QVariant &value)
    {
        columns[QLatin1String(column)] = value;
        return *this;
    }
    Entry &cassaAvere(const QVariant &v) { return set("CASSAAVERE", v); }
    Entry &cassaDare(const QVariant &v) { return set("CASSADARE", v); }
    Entry &bancaAvere(const QVariant &v) { return set("BANCAAVERE", v); }
    Entry &bancaDare(const QVariant &v) { return set("BANCADARE", v); }
    Entry &fuoriCassa(const QVariant &v) { return set("FUORICASSA", v); }
    Entry &banca(const QString &v) { return set("BANCA", v); }
    Entry &controparte(const QString &v) { return set("CONTROPARTE", v); }
    Entry &descrizione(const QString &v) { return set("DESCRIZIONE", v); }
    Entry &gruppo(const QString &v) { return set("GRUPPO", v); }

    QVariantMap columns;
};

RegisterFilter period(const QDate &from, const QDate &to)
{
    RegisterFilter f;
    f.periodStart = from;
    f.periodEnd = to;
    return f;
}

// A row of the register after a refresh, with the balances it carries.
struct Shown
{
    int id;
    double cash, bank, offCash;
};

} // namespace

// The register's balances on a real archive: openings from the earlier entries that
// meet the filter, running balances row by row, closings and the cache behind them.
class BalancesTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        balances = std::make_unique<JournalBalances>(*dm);
    }
    void TearDown() override
    {
        balances.reset();
        ArchiveFixture::TearDown();
    }

    // Inserts the entries in the journal's own transaction and commits it, as saving
    // from the entry editor does.
    void add(const std::vector<Entry> &entries)
    {
        for (const Entry &e : entries) {
            QStringList marks;
            QVariantList values;
            for (auto it = e.columns.begin(); it != e.columns.end(); ++it) {
                marks << "?";
                const bool empty = it->typeId() == QMetaType::QString && it->toString().isEmpty();
                values << (empty ? QVariant() : *it);
            }
            Query::run(*dm->TSTPNota,
                       QString("INSERT INTO TPNOTA (%1) VALUES (%2)")
                           .arg(e.columns.keys().join(", "), marks.join(", ")),
                       values);
        }
        dm->TSTPNota->commit();
    }

    // Refreshes and returns the rows as the view holds them; each row's values
    // handed to the caller during the pass must be the very ones the view keeps.
    std::vector<Shown> refresh(const RegisterFilter &f)
    {
        std::vector<RunningValues> handed;
        last = balances->refresh(f, [&](int row, const RunningValues &v) {
            EXPECT_EQ(row, int(handed.size()));
            handed.push_back(v);
        });
        TableView &v = *dm->TPNota;
        std::vector<Shown> rows;
        for (int r = 0; r < v.rowCount(); ++r) {
            rows.push_back({v.value(r, "ID").toInt(), v.value(r, "ClcSaldoC").toDouble(),
                            v.value(r, "ClcSaldoB").toDouble(),
                            v.value(r, "ClcFuoriCassa").toDouble()});
            EXPECT_EQ(handed.at(size_t(r)).cash, rows.back().cash);
            EXPECT_EQ(handed.at(size_t(r)).bank, rows.back().bank);
            EXPECT_EQ(handed.at(size_t(r)).offCash, rows.back().offCash);
        }
        EXPECT_EQ(handed.size(), rows.size());
        EXPECT_EQ(last.rowCount, int(rows.size()));
        return rows;
    }

    std::unique_ptr<JournalBalances> balances;
    RegisterBalances last;
};

TEST_F(BalancesTest, PeriodBeforeTheFirstEntryStartsFromZero)
{
    add({Entry(1, d(2024, 3, 5)).cassaAvere(120.50).cassaDare(20.25),
         Entry(2, d(2024, 3, 9)).cassaDare(50.0).bancaAvere(300.0)});
    const auto rows = refresh(period(d(2024, 1, 1), d(2024, 12, 31)));
    EXPECT_FALSE(last.opening.failed);
    EXPECT_EQ(last.opening.values.cash, 0.0);
    EXPECT_EQ(last.opening.values.bank, 0.0);
    EXPECT_EQ(last.opening.values.offCash, 0.0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].cash, 100.25);
    EXPECT_DOUBLE_EQ(rows[1].cash, 50.25);
    EXPECT_DOUBLE_EQ(rows[1].bank, 300.0);
}

TEST_F(BalancesTest, MarchStartsFromJanuaryAndFebruary)
{
    add({Entry(1, d(2010, 1, 4)).cassaAvere(1000.0).bancaAvere(500.0),
         Entry(2, d(2010, 1, 20)).cassaDare(150.30).fuoriCassa(7.0),
         Entry(3, d(2010, 2, 28)).cassaAvere(20.10).cassaDare(5.0).bancaDare(80.0),
         Entry(4, d(2010, 3, 1)).cassaAvere(300.0).fuoriCassa(3.0),
         Entry(5, d(2010, 3, 31)).cassaDare(64.90).bancaAvere(10.0),
         Entry(6, d(2010, 4, 1)).cassaAvere(9999.0)});
    const auto rows = refresh(period(d(2010, 3, 1), d(2010, 3, 31)));
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 1000.0 - 150.30 + 20.10 - 5.0);
    EXPECT_DOUBLE_EQ(last.opening.values.bank, 500.0 - 80.0);
    EXPECT_DOUBLE_EQ(last.opening.values.offCash, 7.0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows.back().cash, 864.80 + 300.0 - 64.90);
    EXPECT_DOUBLE_EQ(rows.back().bank, 430.0);
    EXPECT_DOUBLE_EQ(rows.back().offCash, 10.0);
    EXPECT_EQ(last.closing.cash, rows.back().cash);
    EXPECT_DOUBLE_EQ(last.closing.total, 1099.90 + 430.0 + 10.0);

    // Read by anyone but the register, the same rows start from 0.
    dm->TPNota->reopen();
    EXPECT_DOUBLE_EQ(dm->TPNota->value(0, "ClcSaldoC").toDouble(), 300.0);
}

TEST_F(BalancesTest, EntriesOfOneDayFollowTheirIds)
{
    add({Entry(2, d(2015, 6, 10)).cassaAvere(10.0), Entry(1, d(2015, 6, 10)).cassaAvere(5.0)});
    const auto rows = refresh(period(d(2015, 6, 1), d(2015, 6, 30)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_DOUBLE_EQ(rows[0].cash, 5.0);
    EXPECT_DOUBLE_EQ(rows[1].cash, 15.0);
}

TEST_F(BalancesTest, BankTextMatchesAnyCaseAndLeavesOtherBanksOut)
{
    add({Entry(1, d(2020, 1, 10)).bancaAvere(100.0).banca("UNICREDIT"),
         Entry(2, d(2020, 1, 11)).bancaAvere(40.0).banca("Banca Intesa"),
         Entry(3, d(2020, 1, 12)).cassaAvere(5.0).banca("Filiale UniCredit"),
         Entry(4, d(2020, 2, 3)).bancaDare(30.0).banca("UniCredit Milano"),
         Entry(5, d(2020, 2, 4)).bancaDare(1.0).banca("Banca Intesa")});
    RegisterFilter f = period(d(2020, 2, 1), d(2020, 2, 29));
    f.bank = "unicredit";
    const auto rows = refresh(f);
    EXPECT_DOUBLE_EQ(last.opening.values.bank, 100.0);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 5.0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_DOUBLE_EQ(rows[0].bank, 70.0);
}

TEST_F(BalancesTest, BankOnlyCountsAnEarlierCashPaymentInTheOpeningCash)
{
    add({Entry(1, d(2019, 5, 2)).cassaDare(30.0).bancaAvere(100.0),
         Entry(2, d(2019, 5, 3)).cassaAvere(500.0), // cash only: left out
         Entry(3, d(2019, 6, 3)).cassaAvere(8.0),   // cash only: left out
         Entry(4, d(2019, 6, 4)).bancaDare(25.0)});
    RegisterFilter f = period(d(2019, 6, 1), d(2019, 6, 30));
    f.scope = Scope::BankOnly;
    const auto rows = refresh(f);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, -30.0);
    EXPECT_DOUBLE_EQ(last.opening.values.bank, 100.0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_DOUBLE_EQ(rows[0].bank, 75.0);
}

TEST_F(BalancesTest, EmptySelectionClosesOnTheOpenings)
{
    add({Entry(1, d(2021, 1, 5)).cassaAvere(10.0).bancaAvere(20.0).fuoriCassa(0.5)});
    const auto rows = refresh(period(d(2021, 2, 1), d(2021, 2, 28)));
    EXPECT_TRUE(rows.empty());
    EXPECT_DOUBLE_EQ(last.closing.cash, 10.0);
    EXPECT_DOUBLE_EQ(last.closing.bank, 20.0);
    EXPECT_DOUBLE_EQ(last.closing.offCash, 0.5);
    EXPECT_DOUBLE_EQ(last.closing.total, 30.5);
}

TEST_F(BalancesTest, NullAmountCountsAsZero)
{
    add({Entry(1, d(2022, 1, 5)).cassaAvere(10.0).cassaDare(QVariant()),
         Entry(2, d(2022, 2, 5)).cassaAvere(QVariant()).cassaDare(4.0)});
    const auto rows = refresh(period(d(2022, 2, 1), d(2022, 2, 28)));
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 10.0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].cash, 6.0);
}

TEST_F(BalancesTest, AccentedTextFindsCapitalsInRowsAndOpenings)
{
    add({Entry(1, d(2023, 1, 9)).cassaAvere(12.0).controparte("CAFFÈ ROMA"),
         Entry(2, d(2023, 1, 9)).cassaAvere(99.0).controparte("CAFFE ROMA"),
         Entry(3, d(2023, 2, 9)).cassaDare(2.0).controparte("Bar Caffè")});
    RegisterFilter f = period(d(2023, 2, 1), d(2023, 2, 28));
    f.counterpart = "caffè";
    const auto rows = refresh(f);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 12.0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 3);
    EXPECT_DOUBLE_EQ(rows[0].cash, 10.0);
}

// An entry with ID 0 is never a register row, so it stays out of later openings too:
// each period opens on what the one before it closed with.
TEST_F(BalancesTest, NextPeriodOpensOnTheClosingOfTheLast)
{
    add({Entry(0, d(2017, 1, 3)).cassaAvere(100.0).bancaAvere(7.0),
         Entry(1, d(2017, 1, 4)).cassaAvere(10.0).bancaAvere(2.0)});
    const auto january = refresh(period(d(2017, 1, 1), d(2017, 1, 31)));
    ASSERT_EQ(january.size(), 1u);
    const BalanceSet closed = last.closing;
    refresh(period(d(2017, 2, 1), d(2017, 2, 28)));
    EXPECT_EQ(last.opening.values.cash, closed.cash);
    EXPECT_EQ(last.opening.values.bank, closed.bank);
    EXPECT_DOUBLE_EQ(closed.cash, 10.0);
}

// Many amounts with cents: the balances are the exact decimal sums, and the plain
// SUM statements, rounded to the cent, agree with them.
TEST_F(BalancesTest, ManySmallAmountsAddUpToTheCent)
{
    std::vector<Entry> entries;
    for (int i = 1; i <= 1000; ++i)
        entries.push_back(Entry(i, d(2018, 1, 1 + i % 28)).cassaAvere(0.10));
    entries.push_back(Entry(1001, d(2018, 2, 1)).cassaDare(0.30));
    add(entries);
    refresh(period(d(2018, 1, 1), d(2018, 1, 31)));
    EXPECT_EQ(last.closing.cash, 100.0);
    const RegisterFilter feb = period(d(2018, 2, 1), d(2018, 2, 28));
    const auto rows = refresh(feb);
    EXPECT_EQ(last.opening.values.cash, 100.0);
    EXPECT_EQ(rows.back().cash, 99.7);
    const double plain = JournalBalances::referenceOpenings(*dm, feb).values.cash;
    EXPECT_EQ(roundCents(plain), 100.0);
}

// The cached openings against the plain statements on a journal of a few hundred
// varied entries, for a table of filters.
TEST_F(BalancesTest, CachedOpeningsEqualThePlainStatements)
{
    const char *const banks[] = {"UniCredit", "Banca Intesa", "BPER", ""};
    const char *const parties[] = {"Rossi S.r.l.", "Caffè Centrale", "Verdi", ""};
    const char *const groups[] = {"Utenze", "Incassi", "Spese generali"};
    const char *const operations[] = {"Bolletta luce", "Incasso fattura", "Prelievo"};
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    auto money = [&]() -> QVariant {
        return pick(3) == 0 ? QVariant() : QVariant(pick(200000) / 100.0);
    };
    std::vector<Entry> entries;
    for (int i = 1; i <= 400; ++i)
        entries.push_back(Entry(i, d(2016, 1, 1).addDays(pick(3 * 365)))
                              .cassaAvere(money())
                              .cassaDare(money())
                              .bancaAvere(money())
                              .bancaDare(money())
                              .fuoriCassa(pick(5) == 0 ? money() : QVariant())
                              .banca(banks[pick(4)])
                              .controparte(parties[pick(4)])
                              .descrizione(operations[pick(3)])
                              .gruppo(groups[pick(3)]));
    add(entries);

    struct Case
    {
        const char *name;
        RegisterFilter filter;
    };
    auto with = [](QDate from, auto set) {
        RegisterFilter f = period(from, from.addMonths(1).addDays(-1));
        set(f);
        return f;
    };
    const Case cases[] = {
        {"all, mid journal", with(d(2017, 6, 1), [](RegisterFilter &) {})},
        {"all, mid month", with(d(2017, 6, 17), [](RegisterFilter &) {})},
        {"before the first", with(d(2015, 1, 1), [](RegisterFilter &) {})},
        {"after the last", with(d(2030, 1, 1), [](RegisterFilter &) {})},
        {"bank", with(d(2017, 2, 1), [](RegisterFilter &f) { f.bank = "uni"; })},
        {"operation", with(d(2018, 3, 5), [](RegisterFilter &f) { f.operation = "FATTURA"; })},
        {"counterpart", with(d(2017, 9, 1), [](RegisterFilter &f) { f.counterpart = "caffè"; })},
        {"category", with(d(2016, 8, 1), [](RegisterFilter &f) { f.category = "utenze"; })},
        {"cash only", with(d(2017, 1, 1), [](RegisterFilter &f) { f.scope = Scope::CashOnly; })},
        {"bank only", with(d(2018, 7, 1), [](RegisterFilter &f) { f.scope = Scope::BankOnly; })},
        {"all members", with(d(2018, 1, 20),
                             [](RegisterFilter &f) {
                                 f.bank = "a";
                                 f.operation = "o";
                                 f.counterpart = "r";
                                 f.category = "e";
                                 f.scope = Scope::BankOnly;
                             })},
    };
    // After a write, the first case's sums (cached by the locating refresh) must come
    // from the cache, moved by the write, not from a new pass.
    auto compareAll = [&](const char *after) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + after);
            const int passes = balances->passCount();
            const OpeningBalances cached = balances->openings(c.filter);
            if (&c == &cases[0] && std::string(after) != "as made") {
                EXPECT_EQ(balances->passCount(), passes) << "sums read again";
            }
            const OpeningBalances plain = JournalBalances::referenceOpenings(*dm, c.filter);
            ASSERT_FALSE(cached.failed);
            ASSERT_FALSE(plain.failed);
            EXPECT_EQ(cached.values.cash, roundCents(plain.values.cash));
            EXPECT_EQ(cached.values.bank, roundCents(plain.values.bank));
            EXPECT_EQ(cached.values.offCash, roundCents(plain.values.offCash));
        }
    };
    compareAll("as made");

    // The register's own writes move the cached sums; they are never read again.
    TableView &v = *dm->TPNota;
    auto locate = [&](int id) {
        balances->refresh(period(d(2016, 1, 1), d(2019, 12, 31)));
        ASSERT_TRUE(v.locate("ID", id));
    };
    auto save = [&] {
        v.post();
        dm->TSTPNota->commit();
    };
    locate(1);
    v.append(); // a new entry that every filter's texts meet, early in the journal
    v.setValue("ID", 1000);
    v.setValue("DATA", d(2016, 2, 3));
    v.setValue("BANCA", "UniCredit");
    v.setValue("CONTROPARTE", "Caffè Rossi");
    v.setValue("DESCRIZIONE", "Incasso fattura");
    v.setValue("GRUPPO", "Utenze");
    v.setValue("CASSAAVERE", 2.01);
    v.setValue("BANCAAVERE", 4.10);
    v.setValue("FUORICASSA", 8.03);
    save();
    compareAll("an insert");
    locate(17); // moved to another day, its amounts and texts changed
    v.edit();
    v.setValue("DATA", d(2018, 12, 31));
    v.setValue("CASSADARE", 123.45);
    v.setValue("BANCADARE", QVariant());
    v.setValue("CONTROPARTE", "Verdi");
    save();
    compareAll("a change");
    locate(1000);
    v.remove();
    dm->TSTPNota->commit();
    compareAll("a delete");
}

TEST_F(BalancesTest, MonthChangesAndOwnSavesReuseTheSumsOtherWritesDropThem)
{
    add({Entry(1, d(2012, 1, 10)).cassaAvere(50.0), Entry(2, d(2012, 3, 10)).cassaAvere(1.0)});
    const RegisterFilter march = period(d(2012, 3, 1), d(2012, 3, 31));
    refresh(period(d(2012, 2, 1), d(2012, 2, 29)));
    refresh(march);
    EXPECT_EQ(balances->passCount(), 1);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 50.0);

    RegisterFilter texted = march;
    texted.operation = "x";
    refresh(texted);
    refresh(march); // back to a filter already summed
    EXPECT_EQ(balances->passCount(), 2);

    // A new earlier entry saved through the view: the next refresh sees it.
    TableView &v = *dm->TPNota;
    v.append();
    v.setValue("ID", 3);
    v.setValue("DATA", d(2012, 2, 14));
    v.setValue("CASSADARE", 20.0);
    v.post();
    dm->TSTPNota->commit();
    refresh(march);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 30.0);
    EXPECT_EQ(balances->passCount(), 2);

    // A statement of anyone else's in the transaction: the sums are read again.
    add({Entry(4, d(2012, 2, 20)).cassaAvere(5.0)});
    refresh(march);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 35.0);
    EXPECT_EQ(balances->passCount(), 3);

    // A rollback takes back what the sums had already counted.
    v.append();
    v.setValue("ID", 5);
    v.setValue("DATA", d(2012, 2, 21));
    v.setValue("CASSAAVERE", 100.0);
    v.post();
    refresh(march);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 135.0) << "the transaction sees its own row";
    dm->TSTPNota->rollback();
    refresh(march);
    EXPECT_DOUBLE_EQ(last.opening.values.cash, 35.0);
    EXPECT_EQ(balances->passCount(), 4);
}

TEST_F(BalancesTest, OpeningsThatCannotBeComputedAreZero)
{
    add({Entry(1, d(2012, 1, 10)).cassaAvere(50.0).fuoriCassa(2.0)});
    RegisterFilter noStart = period(QDate(), d(2012, 3, 31));
    for (const OpeningBalances &o :
         {balances->openings(noStart), JournalBalances::referenceOpenings(*dm, noStart)}) {
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(o.values.cash, 0.0);
        EXPECT_EQ(o.values.offCash, 0.0);
    }
}

// Amounts whose double lies just under their cents (2,01 is 2,00999999...): turned
// into millionths by truncation instead of rounding they lose one millionth each,
// and a period's closing no longer equals the next period's opening.
TEST_F(BalancesTest, EachPeriodOpensExactlyOnTheClosingOfTheOneBefore)
{
    add({Entry(1, d(2019, 1, 3)).cassaAvere(2.01).bancaAvere(4.10).fuoriCassa(8.03),
         Entry(2, d(2019, 1, 9)).cassaAvere(4.10).bancaDare(2.01).fuoriCassa(2.01),
         Entry(3, d(2019, 2, 4)).cassaAvere(8.03).cassaDare(2.01).bancaAvere(8.03),
         Entry(4, d(2019, 2, 20)).cassaDare(4.10).fuoriCassa(4.10),
         Entry(5, d(2019, 3, 1)).cassaAvere(2.01)});
    const struct
    {
        int month;
        double cash, bank, offCash; // the closing, as exact cents
    } months[] = {{1, 6.11, 2.09, 10.04}, {2, 8.03, 10.12, 14.14}, {3, 10.04, 10.12, 14.14}};
    BalanceSet closed;
    for (const auto &m : months) {
        SCOPED_TRACE(m.month);
        const auto [from, to] = RegisterFilter::monthPeriod(m.month, 2019);
        refresh(period(from, to));
        if (m.month > 1) {
            EXPECT_EQ(last.opening.values.cash, closed.cash);
            EXPECT_EQ(last.opening.values.bank, closed.bank);
            EXPECT_EQ(last.opening.values.offCash, closed.offCash);
        }
        closed = last.closing;
        EXPECT_EQ(closed.cash, m.cash);
        EXPECT_EQ(closed.bank, m.bank);
        EXPECT_EQ(closed.offCash, m.offCash);
    }
    EXPECT_EQ(last.closing.total, 34.3);
}

// A filter text "contains" what was typed: "%", "_" and "\\" are letters like any
// other. Letter case is folded through UTF8, so an entry holding "ƒ" (whose capital
// Windows-1252 lacks) neither fails the statement nor hides from a text. A text no
// archive text can hold selects nothing. Rows and openings agree in every case.
TEST_F(BalancesTest, FilterTextsMatchLiterallyWithoutRegardToCase)
{
    add({Entry(1, d(2021, 1, 5))
             .cassaAvere(5.0)
             .banca(QString::fromUtf8("Banca ƒ Italia"))
             .descrizione("Bonifico"),
         Entry(2, d(2021, 1, 6))
             .cassaAvere(3.0)
             .banca("Banca 100%")
             .controparte("caffè a_b")
             .descrizione("Sconto 10%"),
         Entry(3, d(2021, 2, 5))
             .cassaAvere(7.0)
             .banca("Banca 100%")
             .controparte("A_B srl")
             .descrizione("Sconto 10% C:\\dati"),
         Entry(4, d(2021, 2, 6))
             .cassaAvere(11.0)
             .banca("Banca X")
             .controparte("AXB srl")
             .descrizione("Sconto 10 euro")
             .gruppo(QString::fromUtf8("Spese ƒisse")),
         Entry(5, d(2021, 2, 7)).cassaAvere(13.0).controparte(QString::fromUtf8("CAFFÈ A_B"))});
    const struct
    {
        const char *member;
        const char *text;
        std::vector<int> ids; // February's rows
        double opening;       // the opening cash of February
    } cases[] = {
        {"bank", "%", {3}, 3.0},
        {"bank", "banca", {3, 4}, 8.0},
        {"bank", "ƒ", {}, 5.0},
        {"bank", "Ƒ", {}, 0.0}, // a capital Windows-1252 lacks: no entry holds it
        {"operation", "10%", {3}, 3.0},
        {"operation", "c:\\", {3}, 0.0},
        {"counterpart", "a_b", {3, 5}, 3.0},
        {"counterpart", "caffè a_", {5}, 3.0},
        {"category", "spese ƒ", {4}, 0.0},
        {"category", "_", {}, 0.0},
        {"operation", "a→b", {}, 0.0},
        {"counterpart", "Łódź", {}, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.text);
        RegisterFilter f = period(d(2021, 2, 1), d(2021, 2, 28));
        const QString text = QString::fromUtf8(c.text);
        const std::string member = c.member;
        (member == "bank"          ? f.bank
         : member == "operation"   ? f.operation
         : member == "counterpart" ? f.counterpart
                                   : f.category) = text;
        std::vector<int> ids;
        for (const Shown &s : refresh(f))
            ids.push_back(s.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_FALSE(last.opening.failed);
        EXPECT_EQ(last.opening.values.cash, c.opening);
        const OpeningBalances plain = JournalBalances::referenceOpenings(*dm, f);
        EXPECT_FALSE(plain.failed);
        EXPECT_EQ(plain.values.cash, c.opening);
    }
}

TEST(RegisterFilterTest, MonthPeriod)
{
    struct Case
    {
        int month, year;
        QDate first, last;
    } const cases[] = {
        {2, 2008, d(2008, 2, 1), d(2008, 2, 29)},
        {2, 2010, d(2010, 2, 1), d(2010, 2, 28)},
        {4, 2024, d(2024, 4, 1), d(2024, 4, 30)},
        {12, 2024, d(2024, 12, 1), d(2024, 12, 31)},
        {13, 2024, QDate(), QDate()},
    };
    for (const Case &c : cases) {
        const auto [first, last] = RegisterFilter::monthPeriod(c.month, c.year);
        EXPECT_EQ(first, c.first) << c.month << "/" << c.year;
        EXPECT_EQ(last, c.last) << c.month << "/" << c.year;
    }
}

// After the view's own writes the register orders the rows it holds instead of reading
// them again; what it shows must be exactly what reading them again gives, through
// inserts, changes of date, amount and counterpart (in and out of the filter) and
// deletes, committed or still in the transaction.
TEST_F(BalancesTest, RowsOrderedInPlaceAfterOwnWritesEqualRowsReadAgain)
{
    std::mt19937 rng(11);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const char *const parties[] = {"Rossi", "Verdi", "Caffè Rossi"};
    std::vector<Entry> entries;
    for (int i = 1; i <= 40; ++i)
        entries.push_back(Entry(i, d(2012, 2, 1).addDays(pick(89)))
                              .cassaAvere(pick(100000) / 100.0)
                              .bancaDare(pick(3) ? QVariant() : QVariant(pick(5000) / 100.0))
                              .controparte(parties[pick(3)]));
    add(entries);
    RegisterFilter march = period(d(2012, 3, 1), d(2012, 3, 31));
    RegisterFilter rossi = march;
    rossi.counterpart = "rossi";
    TableView &v = *dm->TPNota;
    int nextId = 41;
    for (int step = 0; step < 60; ++step) {
        const RegisterFilter &f = step % 20 < 10 ? march : rossi;
        refresh(f);
        SCOPED_TRACE("step " + std::to_string(step));
        const int op = v.rowCount() == 0 ? 0 : pick(3);
        if (op == 0) {
            v.append();
            v.setValue("ID", nextId++);
            v.setValue("DATA", d(2012, 2, 20).addDays(pick(50)));
            v.setValue("CASSADARE", pick(20000) / 100.0);
            v.setValue("CONTROPARTE", parties[pick(3)]);
            v.post();
        } else if (op == 1) {
            v.setCurrentRow(pick(v.rowCount()));
            v.edit();
            v.setValue(pick(2) ? "DATA" : "CONTROPARTE",
                       pick(2) ? QVariant(d(2012, 2, 25).addDays(pick(40)))
                               : QVariant(parties[pick(3)]));
            if (v.value("DATA").typeId() != QMetaType::QDate) // a counterpart was drawn
                v.setValue("DATA", d(2012, 3, 1).addDays(pick(31)));
            v.setValue("BANCAAVERE", pick(9000) / 100.0);
            v.post();
        } else {
            v.setCurrentRow(pick(v.rowCount()));
            v.remove();
        }
        if (pick(4) != 0)
            dm->TSTPNota->commit(); // as the editor does; now and then not yet
        const int reads = balances->readCount();
        const std::vector<Shown> inPlace = refresh(f);
        const RegisterBalances shown = last;
        EXPECT_EQ(balances->readCount(), reads) << "the rows were read again";
        balances->dropCache();
        const std::vector<Shown> readAgain = refresh(f);
        ASSERT_EQ(inPlace.size(), readAgain.size());
        for (size_t i = 0; i < inPlace.size(); ++i) {
            EXPECT_EQ(inPlace[i].id, readAgain[i].id) << "row " << i;
            EXPECT_EQ(inPlace[i].cash, readAgain[i].cash) << "row " << i;
            EXPECT_EQ(inPlace[i].bank, readAgain[i].bank) << "row " << i;
            EXPECT_EQ(inPlace[i].offCash, readAgain[i].offCash) << "row " << i;
        }
        EXPECT_EQ(shown.closing.total, last.closing.total);
        EXPECT_EQ(shown.opening.values.cash, last.opening.values.cash);
    }
}
