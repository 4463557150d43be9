#include "statscore/yearstatistics.h"

#include "store/query.h"

#include <QDate>

using JournalMoney::Micros;
using JournalMoney::microsSql;
using namespace Stats;

namespace {

// A SUM(column) of doubles as it is kept in exact money: rounded to ten-thousandths,
// then in millionths. Sums read this way are those of the month-by-month yardstick.
Micros fromDoubleSum(const QVariant &sum)
{
    return sum.isNull() ? 0 : Micros(std::llround(sum.toDouble() * 10000.0)) * 100;
}

} // namespace

YearStatistics::YearStatistics(Transaction &tr) : m_tr(tr) {}

QString YearStatistics::column(Grouping grouping)
{
    return grouping == Grouping::Categoria ? QStringLiteral("GRUPPO")
                                           : QStringLiteral("CONTROPARTE");
}

QString YearStatistics::key(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

YearStatistics::Values &YearStatistics::valuesOf(Grouping grouping)
{
    Values &v = grouping == Grouping::Categoria ? m_categories : m_counterparts;
    if (v.read)
        return v;
    Query q(m_tr, QStringLiteral("SELECT %1 FROM TPNOTA GROUP BY %1").arg(column(grouping)));
    q.execute();
    ++m_valueReads;
    while (q.next()) {
        // NULL and the empty text are one row; it stays where the first of them came.
        const QString text = q.value(0).toString();
        const QString k = key(text);
        if (v.rowOf.contains(k))
            continue;
        v.rowOf.insert(k, int(v.texts.size()));
        v.texts << text;
    }
    v.read = true;
    return v;
}

const QStringList &YearStatistics::values(Grouping grouping)
{
    return valuesOf(grouping).texts;
}

void YearStatistics::fill(int year, Grouping grouping, VTStats &stats, VTRiepilogo &summary)
{
    pass(year, grouping, &stats, summary);
}

void YearStatistics::fillSummary(int year, Grouping grouping, VTRiepilogo &summary)
{
    pass(year, grouping, nullptr, summary);
}

void YearStatistics::pass(int year, Grouping grouping, VTStats *stats, VTRiepilogo &summary)
{
    Values &values = valuesOf(grouping);
    summary.clear();
    summary.reserve(values.texts.size());
    for (const QString &text : std::as_const(values.texts))
        summary.append(VTRiepilogoRow{text, {}});
    if (stats)
        *stats = VTStats();

    // Each amount is turned into millionths before it is summed, so that every
    // addition is exact; the year is a range of the DATA index, bound as dates.
    const QString col = column(grouping);
    Query q(m_tr,
            QStringLiteral("SELECT %1, EXTRACT(MONTH FROM DATA), SUM(%2), SUM(%3), "
                           "SUM(%4), SUM(%5), SUM(%6) FROM TPNOTA "
                           "WHERE DATA >= ? AND DATA < ? "
                           "GROUP BY %1, EXTRACT(MONTH FROM DATA)")
                .arg(col, microsSql("CASSAAVERE"), microsSql("CASSADARE"), microsSql("BANCAAVERE"),
                     microsSql("BANCADARE"), microsSql("FUORICASSA")));
    q.bindAll({QDate(year, 1, 1), QDate(year + 1, 1, 1)});
    q.execute();
    QHash<QString, int> added; // values first seen in this pass, by key()
    while (q.next()) {
        const int month = q.value(1).toInt();
        if (month < 1 || month > 12)
            continue;
        const Micros cashIn = q.value(2).toLongLong();
        const Micros cashOut = q.value(3).toLongLong();
        const Micros bankIn = q.value(4).toLongLong();
        const Micros bankOut = q.value(5).toLongLong();
        const Micros offCash = q.value(6).toLongLong();

        // A value written by another user after the values were read still gets its
        // row, so that the summary never loses an amount the table counts.
        const QString text = q.value(0).toString();
        const QString k = key(text);
        int row = values.rowOf.value(k, -1);
        if (row < 0) {
            row = added.value(k, -1);
            if (row < 0) {
                row = int(summary.size());
                added.insert(k, row);
                summary.append(VTRiepilogoRow{text, {}});
            }
        }
        summary[row].mesi[size_t(month - 1)] += cashIn - cashOut + bankIn - bankOut + offCash;

        if (stats) {
            VTStatsRow &m = stats->rows[size_t(month - 1)];
            m.EntrateCassa += cashIn;
            m.UsciteCassa += cashOut;
            m.EntrateBanca += bankIn;
            m.UsciteBanca += bankOut;
            m.FuoriCassa += offCash;
        }
    }
}

void YearStatistics::fillMonthByMonth(Transaction &tr, int year, Grouping grouping,
                                      const QStringList &values, VTStats &stats,
                                      VTRiepilogo &summary)
{
    auto bounds = [year](int month) -> QVariantList {
        const QDate first(year, month, 1);
        return {first, QDate(year, month, first.daysInMonth())};
    };
    stats = VTStats();
    for (int m = 1; m <= 12; ++m) {
        VTStatsRow &row = stats.rows[size_t(m - 1)];
        Query cash(tr, QStringLiteral("SELECT SUM(CassaAvere) AS CassaAvere ,SUM(CassaDare) AS "
                                      "CassaDare, SUM(FuoriCassa) AS FuoriCassa from tpnota "
                                      "where Data >= ? AND Data <= ?"));
        cash.bindAll(bounds(m));
        cash.execute();
        if (cash.next()) {
            row.EntrateCassa = fromDoubleSum(cash.value(0));
            row.UsciteCassa = fromDoubleSum(cash.value(1));
            row.FuoriCassa = fromDoubleSum(cash.value(2));
        }
        Query bank(tr, QStringLiteral("SELECT SUM(BancaAvere) AS BancaAvere ,SUM(BancaDare) AS "
                                      "BancaDare  from tpnota where Data >= ? AND Data <= ?"));
        bank.bindAll(bounds(m));
        bank.execute();
        if (bank.next()) {
            row.EntrateBanca = fromDoubleSum(bank.value(0));
            row.UsciteBanca = fromDoubleSum(bank.value(1));
        }
    }

    const QString col = column(grouping);
    const QString sums = QStringLiteral(
        "SELECT SUM(CassaAvere) AS CassaAvere , SUM(CassaDare) AS CassaDare , SUM(BancaAvere) "
        "AS BancaAvere ,SUM(BancaDare) AS BancaDare, SUM(FuoriCassa) AS FuoriCassa from tpnota "
        "where Data >= ? AND Data <= ?");
    summary.clear();
    for (const QString &value : values) {
        VTRiepilogoRow row{value, {}};
        // The empty row stands for the entries without a value as well.
        const bool empty = key(value).isEmpty();
        const QString sql = empty ? sums + QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(col)
                                  : sums + QStringLiteral(" AND %1 = ?").arg(col);
        for (int m = 1; m <= 12; ++m) {
            Query q(tr, sql);
            QVariantList params = bounds(m);
            if (!empty)
                params << value;
            q.bindAll(params);
            q.execute();
            if (q.next())
                row.mesi[size_t(m - 1)] = fromDoubleSum(q.value(0)) - fromDoubleSum(q.value(1)) +
                                          fromDoubleSum(q.value(2)) - fromDoubleSum(q.value(3)) +
                                          fromDoubleSum(q.value(4));
        }
        summary.append(row);
    }
}
