#pragma once

#include "journalcore/journalmoney.h"
#include "journalcore/registerfilter.h"

#include <QDate>
#include <QVariantList>

#include <map>
#include <vector>

class Transaction;

// The cash, bank and off-cash movements of every day of the journal, for the entries
// that meet a register filter's texts and scope (its period is ignored), read in one
// grouped pass. The opening balances of any period with the same members are then a
// lookup: the sum of all days before the period start, exact to the millionth.
class JournalDaySums final
{
public:
    JournalDaySums() = default;
    // Reads the sums; throws DbError when the engine fails.
    JournalDaySums(Transaction &tr, const RegisterFilter &members);

    // What the entries dated before `day` add up to.
    JournalMoney::Figures before(const QDate &day) const;
    int dayCount() const { return int(m_days.size()); }

    // For each filter, the movements per day of the entries with one of these IDs
    // that meet its texts and scope, as they stand in the transaction now; one
    // statement for all the filters.
    using DayFigures = std::map<qint64, JournalMoney::Figures>; // by Julian day
    static std::vector<DayFigures> entriesWithIds(Transaction &tr,
                                                  const std::vector<RegisterFilter> &members,
                                                  const QVariantList &ids);
    // Moves the sums by what a write changed: `after` minus `before`, day by day.
    void apply(const DayFigures &before, const DayFigures &after);

private:
    void add(qint64 day, const JournalMoney::Figures &delta);

    std::vector<qint64> m_days;                // Julian day numbers, ascending
    std::vector<JournalMoney::Figures> m_upTo; // sums up to and including m_days[i]
};
