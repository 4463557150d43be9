#include "journalcore/journaldaysums.h"

#include "store/query.h"

#include <algorithm>

using JournalMoney::Figures;
using JournalMoney::microsSql;

JournalDaySums::JournalDaySums(Transaction &tr, const RegisterFilter &members)
{
    // Each amount is turned into millionths before it is summed, exactly as the
    // running balances turn each row's amount, so both add the very same integers.
    const RegisterFilter::Condition where = members.memberCondition();
    Query q(tr, QStringLiteral("SELECT DATA, SUM(%1), SUM(%2), SUM(%3), SUM(%4), SUM(%5) "
                               "FROM TPNOTA WHERE %6 GROUP BY DATA ORDER BY DATA")
                    .arg(microsSql("CASSAAVERE"), microsSql("CASSADARE"), microsSql("BANCAAVERE"),
                         microsSql("BANCADARE"), microsSql("FUORICASSA"), where.sql));
    q.bindAll(where.params);
    q.execute();
    Figures running;
    while (q.next()) {
        const QVariant day = q.value(0);
        if (day.isNull()) // an entry without a date is before no period start
            continue;
        running.cash += q.value(1).toLongLong() - q.value(2).toLongLong();
        running.bank += q.value(3).toLongLong() - q.value(4).toLongLong();
        running.offCash += q.value(5).toLongLong();
        m_days.push_back(day.toDate().toJulianDay());
        m_upTo.push_back(running);
    }
}

Figures JournalDaySums::before(const QDate &day) const
{
    const auto end = std::lower_bound(m_days.begin(), m_days.end(), day.toJulianDay());
    return end == m_days.begin() ? Figures() : m_upTo[size_t(end - m_days.begin() - 1)];
}
