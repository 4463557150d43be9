/*
 * Works out the dates of a repeated due date and checks its settings, by date arithmetic alone.
 * occurrence() applies the limits of the series and leaves the calendar to step().
 */
#include "paymentscore/duedateseries.h"

#include <algorithm>

QDate DueDateSeries::step(const QDate &start, int months, int n)
{
    // From the start each time, never from the step before: a month end once clamped
    // (28 February) would otherwise pull every later date back to the 28th.
    const QDate first = start.addDays(1 - start.day());
    const QDate month = first.addMonths(months * n);
    // From 31 January, one month on: the first of February plus min(31, 28) - 1 = 27 days is 28
    // February; two months on, 31 March.
    return month.addDays(std::min(start.day(), month.daysInMonth()) - 1);
}

std::optional<QDate> DueDateSeries::occurrence(int n) const
{
    if (n < 0 || !start.isValid() || months < 1)
        return std::nullopt;
    // Occurrences count from 0, so 3 times allows 0, 1 and 2.
    if (times && n >= *times)
        return std::nullopt;
    const QDate date = step(start, months, n);
    if (until.isValid() && date > until)
        return std::nullopt;
    return date;
}

QString DueDateSeries::refusal() const
{
    // These are the values nameOf() has a name for, besides 0; a new interval has to be added in
    // both.
    if (months != 1 && months != 2 && months != 3 && months != 6 && months != 12)
        return QStringLiteral("Attenzione, la ripetizione non è valida!");
    if (until.isValid() && start.isValid() && until < start)
        return QStringLiteral("Attenzione, la ripetizione termina prima di iniziare!");
    if (times && *times < 1)
        return QStringLiteral("Attenzione, il numero di volte deve essere almeno 1!");
    return {};
}

QString DueDateSeries::nameOf(int months)
{
    switch (months) {
    case 0:
        return QStringLiteral("Nessuna");
    case 1:
        return QStringLiteral("Mensile");
    case 2:
        return QStringLiteral("Bimestrale");
    case 3:
        return QStringLiteral("Trimestrale");
    case 6:
        return QStringLiteral("Semestrale");
    case 12:
        return QStringLiteral("Annuale");
    default:
        return {};
    }
}
