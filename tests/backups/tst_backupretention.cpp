/*
 * Runs the retention rule over a table of copy lists and checks which copies it chooses to drop.
 * Each row holds the counts to keep, the copies, the current time and the copy just made. The
 * helpers above the table build long runs of dated copies and the matching lists of expected
 * dates, so both sides come from the same calendar arithmetic. The loop at the end turns the
 * indices returned by toDelete back into dates and compares them with the row's list as text.
 */
#include "backups/backupretention.h"

#include <gtest/gtest.h>

#include <QStringList>

// Which copies go, as a table of dates: across month and year ends, with a clock set
// back, and with failed and unknown copies beside the checked ones.
namespace {

using State = BackupRetention::Copy::State;

// The fields are filled by position in the table below, so a new or moved field means changing
// every row.
struct Case
{
    const char *name;
    // Three counts in the order days, weeks, months: {0, 4, 0} keeps the newest copy of each of
    // four weeks and asks for nothing by day or month.
    BackupRetention keep;
    QList<BackupRetention::Copy> copies;
    QDateTime now;
    // An index into copies, so it depends on the order in which the row lists them.
    int made;            // the copy just made, or -1
    QStringList deleted; // "yyyy-MM-dd hh:mm" of the copies that go
};

// The text must match the format exactly, or the result is an invalid date.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}

// One copy at 18:00 for each day, both ends included, oldest first; a first day after the last
// gives an empty list.
QList<BackupRetention::Copy> daily(const QDate &first, const QDate &last,
                                   State state = State::Checked)
{
    QList<BackupRetention::Copy> copies;
    for (QDate d = first; d <= last; d = d.addDays(1))
        copies << BackupRetention::Copy{QDateTime(d, QTime(18, 0)), state};
    return copies;
}

// The same 18:00 stamps that daily() produces, as text. The step must be positive or the loop does
// not end.
QStringList days(const QDate &first, const QDate &last, int step = 1)
{
    QStringList out;
    for (QDate d = first; d <= last; d = d.addDays(step))
        out << d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 18:00");
    return out;
}

// Works on its own copy of the list and leaves the order of the rest alone. A date in kept that is
// not in the list is ignored silently, so a mistyped one shows up only as a failed comparison.
QStringList without(QStringList all, const QStringList &kept)
{
    for (const QString &k : kept)
        all.removeAll(k);
    return all;
}

// Two copies for each month from January 2025 to February 2026, on the 15th and on the last day:
// 14 months, 28 copies.
QList<BackupRetention::Copy> monthEnds()
{
    QList<BackupRetention::Copy> copies;
    // Stepping from the first of the month keeps addMonths from shortening a date such as the
    // 31st.
    for (QDate m(2025, 1, 1); m <= QDate(2026, 2, 1); m = m.addMonths(1)) {
        copies << BackupRetention::Copy{QDateTime(m.addDays(14), QTime(18, 0)), State::Checked};
        copies << BackupRetention::Copy{
            QDateTime(QDate(m.year(), m.month(), m.daysInMonth()), QTime(18, 0)), State::Checked};
    }
    return copies;
}

QStringList allOf(const QList<BackupRetention::Copy> &copies)
{
    QStringList out;
    for (const auto &c : copies)
        out << c.when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return out;
}

} // namespace

TEST(BackupRetention, KeepsTheNewestOfEachDayWeekAndMonthAndNothingItMustNotLose)
{
    const QList<BackupRetention::Copy> months = monthEnds();
    QStringList monthsKept;
    // Twelve months back from February 2026 reach March 2025. Of the 28 copies these 12 month ends
    // stay, so 16 go: every 15th, and the ends of January and February 2025.
    for (QDate m(2025, 3, 1); m <= QDate(2026, 2, 1); m = m.addMonths(1))
        monthsKept << QDate(m.year(), m.month(), m.daysInMonth()).toString("yyyy-MM-dd") + " 18:00";
    QList<BackupRetention::Copy> setBack = daily(QDate(2027, 1, 1), QDate(2027, 1, 10));
    // Appended last, behind ten daily copies of 2027, so its index is 10, which the row passes as
    // the copy just made.
    setBack << BackupRetention::Copy{at("2026-01-05 12:00"), State::Checked};

    const std::vector<Case> cases = {
        {"seven days across a month end",
         {7, 0, 0},
         daily(QDate(2026, 1, 20), QDate(2026, 2, 3)),
         at("2026-02-03 20:00"),
         -1,
         days(QDate(2026, 1, 20), QDate(2026, 1, 27))},
        // 2025-12-29 to 2026-01-04 is one ISO week, the first of 2026.
        {"four weeks across a year end",
         {0, 4, 0},
         daily(QDate(2025, 12, 1), QDate(2026, 1, 4)),
         at("2026-01-04 20:00"),
         -1,
         without(days(QDate(2025, 12, 1), QDate(2026, 1, 4)),
                 {"2025-12-14 18:00", "2025-12-21 18:00", "2025-12-28 18:00", "2026-01-04 18:00"})},
        {"twelve months across a year end",
         {0, 0, 12},
         months,
         at("2026-02-28 23:00"),
         -1,
         without(allOf(months), monthsKept)},
        {"two copies of one day keep the later",
         {7, 4, 12},
         {{at("2026-03-01 09:00"), State::Checked}, {at("2026-03-01 18:00"), State::Checked}},
         at("2026-03-01 19:00"),
         1,
         {"2026-03-01 09:00"}},
        // The copies of the clock's future stay; the one just made stays too, though
        // ten newer-looking days would push it out.
        {"a clock set back a year", {7, 4, 12}, setBack, at("2026-01-05 12:30"), 10, {}},
        {"no count keeps the only checked copy",
         {0, 0, 0},
         {{at("2026-01-01 10:00"), State::Checked},
          {at("2026-01-02 10:00"), State::Failed},
          {at("2026-01-03 10:00"), State::Failed}},
         at("2026-01-04 10:00"),
         -1,
         {"2026-01-02 10:00"}},
        {"failed copies go behind a newer checked one, unknown ones stay",
         {7, 4, 12},
         {{at("2026-01-01 10:00"), State::Unknown},
          {at("2026-01-08 10:00"), State::Failed},
          {at("2026-01-09 10:00"), State::Failed},
          {at("2026-01-10 10:00"), State::Checked}},
         at("2026-01-10 11:00"),
         3,
         {"2026-01-08 10:00", "2026-01-09 10:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList deleted;
        // toDelete returns positions in c.copies, not dates. The joined text also fixes their
        // order, so the same copies in another order would fail.
        for (int i : c.keep.toDelete(c.copies, c.now, c.made))
            deleted << c.copies[i].when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        EXPECT_EQ(deleted.join(", ").toStdString(), c.deleted.join(", ").toStdString());
    }
}
