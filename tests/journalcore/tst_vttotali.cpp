#include "journalcore/vttotali.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

VTTotali::Row entry(int id, const QDate &day, const QString &operation, double cashIn,
                    double cashOut, const QString &party = {}, const QString &bank = {})
{
    VTTotali::Row r;
    r.Id = id;
    r.Data = day;
    r.Operazione = operation;
    r.Controparte = party;
    r.OperazioneControparte = operation + QStringLiteral(" - ") + party;
    r.Banca = bank;
    r.Gruppo = QStringLiteral("Varie");
    r.AvereC = cashIn;
    r.DareC = cashOut;
    return r;
}

// The same rows kept the plain way, in the journal's order with their balances.
QVector<VTTotali::Row> ordered(QVector<VTTotali::Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.Data != b.Data ? a.Data < b.Data : a.Id < b.Id;
    });
    qint64 cash = 0;
    for (VTTotali::Row &r : rows) {
        cash += qRound64(r.AvereC * 1e6) - qRound64(r.DareC * 1e6);
        r.SaldoCassa = double(cash) / 1e6;
    }
    return rows;
}

void expectSame(const VTTotali &set, const QVector<VTTotali::Row> &want)
{
    ASSERT_EQ(set.size(), want.size());
    double in = 0, out = 0;
    for (int i = 0; i < want.size(); ++i) {
        const VTTotali::Row got = set.row(i);
        const VTTotali::Row &w = want[i];
        ASSERT_EQ(got.Id, w.Id) << i;
        EXPECT_EQ(got.Data, w.Data) << i;
        EXPECT_EQ(got.Operazione, w.Operazione) << i;
        EXPECT_EQ(got.OperazioneControparte, w.OperazioneControparte) << i;
        EXPECT_EQ(got.Controparte, w.Controparte) << i;
        EXPECT_EQ(got.Banca, w.Banca) << i;
        EXPECT_EQ(got.AvereC, w.AvereC) << i;
        EXPECT_EQ(got.DareC, w.DareC) << i;
        EXPECT_DOUBLE_EQ(got.SaldoCassa, w.SaldoCassa) << i;
        in += w.AvereC;
        out += w.DareC;
    }
    // Each amount's range as the grid's widths take it, 0 included.
    const auto plainRange = [&](auto field) {
        std::pair<double, double> r{0, 0};
        for (const VTTotali::Row &w : want) {
            r.first = std::min(r.first, w.*field);
            r.second = std::max(r.second, w.*field);
        }
        return r;
    };
    const auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
        return std::abs(a.first - b.first) < 1e-6 && std::abs(a.second - b.second) < 1e-6;
    };
    EXPECT_TRUE(near(set.range(VTTotali::AvereC), plainRange(&VTTotali::Row::AvereC)));
    EXPECT_TRUE(near(set.range(VTTotali::DareC), plainRange(&VTTotali::Row::DareC)));
    EXPECT_TRUE(near(set.range(VTTotali::SaldoCassa), plainRange(&VTTotali::Row::SaldoCassa)));
    EXPECT_EQ(set.totals().count, want.size());
    EXPECT_NEAR(set.totals().AvereC, in, 1e-6);
    EXPECT_NEAR(set.totals().DareC, out, 1e-6);
}

} // namespace

// The row set kept by column gives back what was put in, in the journal's order, over
// many changes in place: rows replaced by longer and shorter texts (so the block of
// texts is compacted more than once), removed, inserted, among repeating names and
// entries without a date; a copy taken before the changes keeps the rows it had.
TEST(VTTotali, ChangesInPlaceMatchTheRowsKeptThePlainWay)
{
    std::mt19937 rng(7);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const QStringList parties{QString(), "Rossi S.r.l.", "Caffè Bianchi", "Verdi & C."};
    QVector<VTTotali::Row> plain;
    for (int id = 1; id <= 300; ++id)
        plain << entry(id, id % 50 == 0 ? QDate() : QDate(2020, 1, 1).addDays(pick(90)),
                       QStringLiteral("Operazione %1 àèì").arg(id), pick(100) / 4.0,
                       pick(30) / 10.0, parties[pick(4)], id % 3 ? QString() : "UniCredit");
    plain = ordered(plain);
    VTTotali set;
    set.setRows(plain);
    set.runBalances(0, 0, 0);
    expectSame(set, plain);

    const VTTotali copy = set;
    const QVector<VTTotali::Row> copied = plain;
    int nextId = 1000;
    for (int step = 0; step < 1500; ++step) {
        const int at = pick(int(plain.size()));
        switch (pick(3)) {
        case 0: { // a row takes a long text and new amounts, where it stands or not
            VTTotali::Row r = plain[at];
            r.Operazione = QString(2000 + pick(3000), QLatin1Char('a' + char(pick(26))));
            r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
            if (pick(2) == 0)
                r.Data = QDate(2020, 1, 1).addDays(pick(90));
            r.AvereC = pick(1000) / 100.0;
            set.replaceEntry(r);
            plain[at] = r;
            break;
        }
        case 1:
            set.removeEntry(plain[at].Id);
            plain.remove(at);
            break;
        default: {
            const VTTotali::Row r =
                entry(nextId++, QDate(2020, 1, 1).addDays(pick(90)), QStringLiteral("Nuova"), 0,
                      pick(500) / 100.0, parties[pick(4)]);
            set.insertEntry(r);
            plain << r;
        }
        }
        if (step % 300 == 299) { // the ranges kept along the way, balances run first
            set.runBalances(0, 0, 0);
            plain = ordered(plain);
            expectSame(set, plain);
        }
        if (plain.isEmpty()) {
            plain << entry(nextId++, QDate(2020, 2, 2), "Ultima", 1, 0);
            set.insertEntry(plain[0]);
        }
    }
    set.runBalances(0, 0, 0);
    plain = ordered(plain);
    expectSame(set, plain);
    expectSame(copy, copied);
}

// Rows appended by a reader carry their balances as given; squeeze() keeps them all.
TEST(VTTotali, AppendedRowsKeepTheirBalancesAndTotals)
{
    VTTotali set;
    set.reserve(1);
    VTTotali::Row a = entry(1, {2021, 5, 1}, "Uno", 10.1, 0);
    a.SaldoCassa = 110.1; // an opening of 100 before it
    VTTotali::Row b = entry(2, {2021, 5, 2}, "Due", 0, 0.3);
    b.SaldoCassa = 109.8;
    set.append(a);
    set.append(b);
    set.squeeze();
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(set.row(1).SaldoCassa, 109.8);
    EXPECT_EQ(set.totals().AvereC, 10.1);
    EXPECT_EQ(set.totals().DareC, 0.3);
    EXPECT_EQ(set.range(VTTotali::SaldoCassa), std::make_pair(0.0, 110.1));
    EXPECT_EQ(set.indexOf(2), 1);
    EXPECT_EQ(set.indexOf(3), -1);
}
