#pragma once

#include "duedatescore/duedate.h"
#include "paymentscore/duedateseries.h"

#include <QVector>

#include <optional>

class RecordWrite;
class TDM;

// The one writer of TRIPETIZIONI (the series of repeated due dates) and of
// TRIPETIZIONISCADENZE (which due date is which occurrence). The occurrences are due
// dates of TSCADENZE like any other, written through DueDateStore; a series makes its
// next one when the last made is completed or its date has passed, so the schedule
// and the reminders show it. Always inside a RecordWrite that the caller commits.
class SeriesStore final
{
public:
    struct Occurrence
    {
        DueDateSeries series;
        int number = 0; // from 0, the first occurrence
    };

    SeriesStore(TDM &dm, RecordWrite &write);

    std::optional<Occurrence> occurrenceOf(int dueDate) const;
    // Stores the series, new or changed; refuses one that cannot be kept with its
    // message (PaymentRefused).
    DueDateSeries save(const DueDateSeries &series);
    // Makes the due date occurrence `number` of the series.
    void link(int dueDate, int series, int number);
    // Forgets that the due date belongs to a series. The number stays taken: a series
    // whose last occurrence was deleted makes no more.
    void unlink(int dueDate);
    // The due dates of the series after occurrence `number`, in order.
    QVector<DueDate> following(int series, int number) const;
    // Makes the occurrences due by `today` of one series (or of every series, 0): the
    // next one after each last occurrence that is completed or dated before today,
    // as long as the series goes on. Gives the due dates made.
    QVector<DueDate> advance(const QDate &today, int series = 0);

    // advance() up to today in a write of its own, committed, as the schedule and the
    // reminders do before they read the due dates. On a server archive another
    // program may be making the same occurrences: then this one leaves them to it.
    static void advanceToday(TDM &dm);
    // occurrenceOf() as committed, outside any write.
    static std::optional<Occurrence> read(TDM &dm, int dueDate);

private:
    TDM &m_dm;
    RecordWrite &m_write;
};
