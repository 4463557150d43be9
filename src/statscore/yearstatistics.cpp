#include "statscore/yearstatistics.h"

#include "store/journalcolumns.h"
#include "store/query.h"

#include <QDate>
#include <QSet>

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

// The figures the pass sums per group and month: the five amounts, or when stats is
// false only their net result. A grouping change needs only the net result of each
// group: one figure, summed in the engine, instead of five to carry across.
QString passSums(bool stats)
{
    QStringList five;
    for (const QString &column : JournalColumns::amountNames())
        five
            << QStringLiteral("COALESCE(SUM(%1), 0)").arg(microsSql(column.toLatin1().constData()));
    return stats ? five.join(QStringLiteral(", "))
                 : QStringLiteral("%1 - %2 + %3 - %4 + %5")
                       .arg(five[0], five[1], five[2], five[3], five[4]);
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

bool YearStatistics::hasIndexOn(Transaction &tr, const QString &column)
{
    // An ascending index whose first key is the column; the column name is ours.
    return Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES I "
                                            "JOIN RDB$INDEX_SEGMENTS S "
                                            "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                            "WHERE I.RDB$RELATION_NAME = 'TPNOTA' "
                                            "AND S.RDB$FIELD_NAME = '%1' "
                                            "AND S.RDB$FIELD_POSITION = 0 "
                                            "AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0 "
                                            "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0")
                                 .arg(column))
               .toInt() > 0;
}

QStringList YearStatistics::groupedValues(Transaction &tr, Grouping grouping)
{
    Query q(tr, QStringLiteral("SELECT %1 FROM TPNOTA GROUP BY %1").arg(column(grouping)));
    q.execute();
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

QStringList YearStatistics::indexedValues(Transaction &tr, Grouping grouping)
{
    // Grouping the whole journal sorts every entry's text, which takes far longer
    // than reading a year. With an index on the column, the least value from a bound
    // on is one step down the index, so one recursive statement walks the distinct
    // values with one index lookup each. The bound is the last value followed by
    // \x01 rather than "> last": the engine checks "greater than" on every entry
    // equal to the bound, which would read the whole journal again. Every text
    // greater than the last one is also at least that bound; the only other texts it
    // lets through are the last one with a control character after it, which sort
    // before it (the engine pads with blanks) and so come back as a value already
    // seen: then the journal is grouped instead. The engine allows 1024 levels of
    // recursion, so the walk goes on in chunks from the last value found.
    const QString col = column(grouping);
    QStringList texts;
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS "
                                         "(SELECT 1 FROM TPNOTA WHERE %1 IS NULL)")
                              .arg(col))
            .toInt() > 0)
        texts << QString(); // NULL comes first, as it does in a GROUP BY
    constexpr int kChunk = 1000;
    const QString walk = QStringLiteral("WITH RECURSIVE V (X, N) AS ("
                                        "SELECT MIN(%1), 1 FROM TPNOTA WHERE %1 >= %2 "
                                        "UNION ALL "
                                        "SELECT (SELECT MIN(%1) FROM TPNOTA "
                                        "WHERE %1 >= V.X || ASCII_CHAR(1)), V.N + 1 FROM V "
                                        "WHERE V.X IS NOT NULL AND V.N < %3) "
                                        "SELECT X FROM V");
    QSet<QString> seen;
    QString from; // none yet: the walk starts at the least text, the empty one
    for (;;) {
        Query q(
            tr,
            walk.arg(col, from.isNull() ? QStringLiteral("''") : QStringLiteral("?")).arg(kChunk));
        if (!from.isNull())
            q.bind(0, from);
        q.execute();
        int steps = 0;
        bool ended = false;
        while (q.next()) {
            ++steps;
            const QVariant value = q.value(0);
            if (value.isNull()) {
                ended = true;
                continue;
            }
            const QString text = value.toString();
            if (seen.contains(key(text)))
                return groupedValues(tr, grouping);
            seen.insert(key(text));
            texts << text;
            from = text + QChar(1);
        }
        if (ended || steps < kChunk)
            break;
    }
    return texts;
}

YearStatistics::Values &YearStatistics::valuesOf(Grouping grouping)
{
    Values &v = grouping == Grouping::Categoria ? m_categories : m_counterparts;
    if (v.read)
        return v;
    const QStringList texts = hasIndexOn(m_tr, column(grouping)) ? indexedValues(m_tr, grouping)
                                                                 : groupedValues(m_tr, grouping);
    ++m_valueReads;
    for (const QString &text : texts) {
        // NULL and the empty text are one row; it stays where the first of them came.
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

    // Each amount is turned into millionths before it is summed, so that every
    // addition is exact; the year is a range of the DATA index, bound as dates.
    // The groups are keyed by the text's hash rather than the text: the engine then
    // sorts a number instead of a 255-character text. The least and greatest text of
    // each group say whether two texts met under one hash; then the pass runs again
    // keyed by the text itself.
    const QString col = column(grouping);
    const QString sums = passSums(stats != nullptr);
    const QString hashed =
        QStringLiteral("SELECT MIN(%1), CASE WHEN MIN(%1) = MAX(%1) OR MIN(%1) IS NULL "
                       "THEN 0 ELSE 1 END, "
                       "EXTRACT(MONTH FROM DATA), %2 FROM TPNOTA WHERE DATA >= ? AND DATA < ? "
                       "GROUP BY HASH(%1), EXTRACT(MONTH FROM DATA)")
            .arg(col, sums);
    const QString exact =
        QStringLiteral("SELECT %1, 0, EXTRACT(MONTH FROM DATA), %2 FROM TPNOTA "
                       "WHERE DATA >= ? AND DATA < ? GROUP BY %1, EXTRACT(MONTH FROM DATA)")
            .arg(col, sums);
    if (!readPass(hashed, year, values, stats, summary)) {
        ++m_exactPasses;
        readPass(exact, year, values, stats, summary);
    }
}

bool YearStatistics::readPass(const QString &sql, int year, const Values &values, VTStats *stats,
                              VTRiepilogo &summary)
{
    // The rows of the values read before stay; those a previous run added go.
    summary.resize(values.texts.size());
    for (VTRiepilogoRow &r : summary)
        r.mesi = {};
    if (stats)
        *stats = VTStats();
    Query q(m_tr, sql);
    q.bindAll({QDate(year, 1, 1), QDate(year + 1, 1, 1)});
    q.execute();
    QHash<QString, int> added; // values first seen in this pass, by key()
    while (q.next()) {
        if (q.value(1).toInt() != 0)
            return false; // two texts under one hash
        const int month = q.value(2).toInt();
        if (month < 1 || month > 12)
            continue;
        // A value written by another user after the values were read still gets
        // its row, so that the summary never loses an amount the table counts.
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
        Micros &cell = summary[row].mesi[size_t(month - 1)];
        if (!stats) {
            cell += q.value(3).toLongLong();
            continue;
        }
        const Micros cashIn = q.value(3).toLongLong();
        const Micros cashOut = q.value(4).toLongLong();
        const Micros bankIn = q.value(5).toLongLong();
        const Micros bankOut = q.value(6).toLongLong();
        const Micros offCash = q.value(7).toLongLong();
        cell += cashIn - cashOut + bankIn - bankOut + offCash;
        VTStatsRow &m = stats->rows[size_t(month - 1)];
        m.EntrateCassa += cashIn;
        m.UsciteCassa += cashOut;
        m.EntrateBanca += bankIn;
        m.UsciteBanca += bankOut;
        m.FuoriCassa += offCash;
    }
    return true;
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
