#include "journalcore/journaldaysums.h"

#include "store/journalcolumns.h"
#include "store/query.h"

#include <QStringList>

#include <algorithm>

using JournalMoney::Figures;
using JournalMoney::microsSql;

namespace {

// Each amount is turned into millionths before it is summed, exactly as the running
// balances turn each row's amount, so both add the very same integers.
QString amountColumns(const char *wrap)
{
    QStringList cols;
    for (const QString &c : JournalColumns::amountNames())
        cols << QString::fromLatin1(wrap).arg(microsSql(c.toLatin1().constData()));
    return cols.join(QStringLiteral(", "));
}

// Hands each dated row of the statement (DATA, then the five amounts, then whatever
// the statement selects after them) on, with the query to read the rest from.
template <typename Sink> void readDays(Query &q, Sink &&sink)
{
    q.execute();
    while (q.next()) {
        const QVariant day = q.value(0);
        if (day.isNull()) // an entry without a date is before no period start
            continue;
        Figures f;
        f.cash = q.value(1).toLongLong() - q.value(2).toLongLong();
        f.bank = q.value(3).toLongLong() - q.value(4).toLongLong();
        f.offCash = q.value(5).toLongLong();
        sink(day.toDate().toJulianDay(), f, q);
    }
}

} // namespace

JournalDaySums::JournalDaySums(Transaction &tr, const RegisterFilter &members)
{
    const RegisterFilter::Condition where = members.memberCondition();
    Query q(tr, QStringLiteral("SELECT DATA, %1 FROM TPNOTA WHERE %2 GROUP BY DATA ORDER BY DATA")
                    .arg(amountColumns("SUM(%1)"), where.sql));
    q.bindAll(where.params);
    Figures running;
    readDays(q, [&](qint64 day, const Figures &f, const Query &) {
        running += f;
        m_days.push_back(day);
        m_upTo.push_back(running);
    });
}

std::vector<JournalDaySums::DayFigures>
JournalDaySums::entriesWithIds(Transaction &tr, const std::vector<RegisterFilter> &members,
                               const QVariantList &ids)
{
    std::vector<DayFigures> out(members.size());
    if (ids.isEmpty() || members.empty())
        return out;
    // Row by row, not grouped: grouping by DATA would walk the DATA index over the
    // whole journal instead of finding the few rows by their ID. Each filter's
    // condition is one column of the same rows.
    QStringList meets;
    QVariantList params;
    for (const RegisterFilter &f : members) {
        const RegisterFilter::Condition c = f.memberCondition();
        meets << QStringLiteral("CASE WHEN (%1) THEN 1 ELSE 0 END").arg(c.sql);
        params += c.params;
    }
    const QStringList marks(ids.size(), QStringLiteral("?"));
    Query q(tr, QStringLiteral("SELECT DATA, %1, %2 FROM TPNOTA WHERE ID IN (%3)")
                    .arg(amountColumns("%1"), meets.join(QStringLiteral(", ")),
                         marks.join(QLatin1Char(','))));
    q.bindAll(params + ids);
    readDays(q, [&](qint64 day, const Figures &f, const Query &row) {
        for (size_t i = 0; i < members.size(); ++i)
            if (row.value(6 + int(i)).toInt() == 1)
                out[i][day] += f;
    });
    return out;
}

void JournalDaySums::apply(const DayFigures &before, const DayFigures &after)
{
    for (const auto &[day, f] : before) {
        Figures delta;
        delta -= f;
        add(day, delta);
    }
    for (const auto &[day, f] : after)
        add(day, f);
}

void JournalDaySums::add(qint64 day, const Figures &delta)
{
    auto at = std::lower_bound(m_days.begin(), m_days.end(), day);
    const size_t i = size_t(at - m_days.begin());
    if (at == m_days.end() || *at != day) {
        m_days.insert(at, day);
        m_upTo.insert(m_upTo.begin() + qsizetype(i), i > 0 ? m_upTo[i - 1] : Figures());
    }
    for (size_t k = i; k < m_upTo.size(); ++k)
        m_upTo[k] += delta;
}

Figures JournalDaySums::before(const QDate &day) const
{
    const auto end = std::lower_bound(m_days.begin(), m_days.end(), day.toJulianDay());
    return end == m_days.begin() ? Figures() : m_upTo[size_t(end - m_days.begin() - 1)];
}
