#include "journalcore/journaldaysums.h"

#include "store/query.h"

#include <QStringList>

#include <algorithm>

using JournalMoney::Figures;
using JournalMoney::microsSql;

namespace {

// Runs the grouped statement over the entries that meet `where` (and `extra`, with
// its parameters after the condition's) and hands each dated day's movements on.
// Each amount is turned into millionths before it is summed, exactly as the running
// balances turn each row's amount, so both add the very same integers.
template <typename Sink>
void sumPerDay(Transaction &tr, const RegisterFilter &members, const QString &extra,
               const QVariantList &extraParams, Sink &&sink)
{
    const RegisterFilter::Condition where = members.memberCondition();
    Query q(tr, QStringLiteral("SELECT DATA, SUM(%1), SUM(%2), SUM(%3), SUM(%4), SUM(%5) "
                               "FROM TPNOTA WHERE (%6)%7 GROUP BY DATA ORDER BY DATA")
                    .arg(microsSql("CASSAAVERE"), microsSql("CASSADARE"), microsSql("BANCAAVERE"),
                         microsSql("BANCADARE"), microsSql("FUORICASSA"), where.sql, extra));
    q.bindAll(where.params + extraParams);
    q.execute();
    while (q.next()) {
        const QVariant day = q.value(0);
        if (day.isNull()) // an entry without a date is before no period start
            continue;
        Figures f;
        f.cash = q.value(1).toLongLong() - q.value(2).toLongLong();
        f.bank = q.value(3).toLongLong() - q.value(4).toLongLong();
        f.offCash = q.value(5).toLongLong();
        sink(day.toDate().toJulianDay(), f);
    }
}

} // namespace

JournalDaySums::JournalDaySums(Transaction &tr, const RegisterFilter &members)
{
    Figures running;
    sumPerDay(tr, members, QString(), {}, [&](qint64 day, const Figures &f) {
        running += f;
        m_days.push_back(day);
        m_upTo.push_back(running);
    });
}

JournalDaySums::DayFigures JournalDaySums::entriesWithIds(Transaction &tr,
                                                         const RegisterFilter &members,
                                                         const QVariantList &ids)
{
    DayFigures out;
    if (ids.isEmpty())
        return out;
    QStringList marks(ids.size(), QStringLiteral("?"));
    sumPerDay(tr, members, QStringLiteral(" AND ID IN (%1)").arg(marks.join(QLatin1Char(','))),
              ids, [&](qint64 day, const Figures &f) { out[day] += f; });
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
