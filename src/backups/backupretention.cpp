/*
 * Sorts the checked and the failed copies newest first, then walks the checked ones by day, by
 * week and by month, gathering the indexes to keep in one shared set. Checked copies outside that
 * set are given up, and failed ones are judged against the newest checked copy. Copies are handled
 * by their index in the caller's list throughout.
 */
#include "backups/backupretention.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The indexes of `order` (newest first) that are the newest of their period, for the
// first `count` periods.
void keepNewestOfPeriods(const QList<int> &order, const QList<BackupRetention::Copy> &copies,
                         int count, const std::function<qint64(const QDate &)> &period,
                         QSet<int> &kept)
{
    QSet<qint64> seen;
    for (int i : order) {
        // Tested before anything is inserted, so a count of zero or less keeps nothing. Only
        // periods that have a copy use up the count.
        if (int(seen.size()) >= count)
            return;
        const qint64 key = period(copies[i].when.date());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.insert(i);
    }
}

} // namespace

QList<int> BackupRetention::toDelete(const QList<Copy> &copies, const QDateTime &now,
                                     int keep) const
{
    using State = Copy::State;
    QList<int> checked; // not in the future, newest first
    QList<int> failed;
    for (int i = 0; i < copies.size(); ++i) {
        if (copies[i].when > now || i == keep)
            continue;
        if (copies[i].state == State::Checked)
            checked << i;
        else if (copies[i].state == State::Failed)
            failed << i;
    }
    const auto newestFirst = [&copies](int a, int b) {
        // On equal dates the higher index counts as the newer, so the order never depends on the
        // sort.
        return copies[a].when != copies[b].when ? copies[a].when > copies[b].when : a > b;
    };
    std::sort(checked.begin(), checked.end(), newestFirst);
    std::sort(failed.begin(), failed.end(), newestFirst);

    QSet<int> kept;
    // The copy just made counts as the newest of its day, week and month.
    QList<int> order = checked;
    // `keep` goes into `order` but not into `checked`: it takes the place of its day, week and
    // month, yet can't be doomed itself.
    if (keep >= 0 && keep < copies.size() && copies[keep].state == State::Checked &&
        copies[keep].when <= now) {
        order.prepend(keep);
        std::sort(order.begin(), order.end(), newestFirst);
    }
    if (!order.isEmpty())
        kept.insert(order.first());
    keepNewestOfPeriods(
        order, copies, daily, [](const QDate &d) { return d.toJulianDay(); }, kept);
    keepNewestOfPeriods(
        order, copies, weekly,
        [](const QDate &d) {
            // The year must be the one the ISO week belongs to: 30 December 2024 lies in week 1 of
            // 2025 and gives 202501, where the calendar year would give 202401, a week of the
            // January before.
            int year = 0;
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        kept);
    // Consecutive across the year's end: December 2024 gives 24300, January 2025 gives 24301.
    keepNewestOfPeriods(
        order, copies, monthly, [](const QDate &d) { return qint64(d.year()) * 12 + d.month(); },
        kept);

    QList<int> doomed;
    for (int i : checked)
        if (!kept.contains(i))
            doomed << i;
    const QDateTime newestChecked = order.isEmpty() ? QDateTime() : copies[order.first()].when;
    int failedKept = 0;
    for (int i : failed) {
        const bool behindAChecked = newestChecked.isValid() && copies[i].when <= newestChecked;
        // The count rises only for failed copies newer than every checked one. With `daily` 7 the
        // eighth of them goes; with 0 one still stays.
        if (behindAChecked || ++failedKept > std::max(daily, 1))
            doomed << i;
    }
    std::sort(doomed.begin(), doomed.end());
    return doomed;
}
