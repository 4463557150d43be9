#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>

#include <optional>

// A repeated due date (a row of TRIPETIZIONI): every `months` months from the first
// occurrence's date, until a date, a number of times, or for ever. Occurrence n (from
// 0) falls on the first date's day of its month, or on the month's last day when the
// month is shorter: from 31 January, 28 or 29 February, then 31 March.
struct DueDateSeries
{
    int id = 0;               // ID; 0 until the writer stores it
    int months = 1;           // MESI: 1, 2, 3, 6 or 12
    QDate start;              // INIZIO: the first occurrence's date
    QDate until;              // FINE: none, or the last day an occurrence may fall on
    std::optional<int> times; // VOLTE: none, or how many occurrences in all

    bool operator==(const DueDateSeries &) const = default;

    // The date of occurrence n, or none past the series' end.
    std::optional<QDate> occurrence(int n) const;
    // Why the series cannot be kept ("La ripetizione termina prima di iniziare."), or
    // empty.
    QString refusal() const;

    // The date `n` steps of `months` after `start`, kept to the start's day.
    static QDate step(const QDate &start, int months, int n);
    // The repetitions the editor offers, by months (0: none), with their names.
    static QString nameOf(int months);
};
Q_DECLARE_METATYPE(DueDateSeries)
