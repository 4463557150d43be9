#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <utility>

// The selection of the due-date schedule: a period with both ends included, the
// choice of hiding completed due dates, and a quick-search text looked for anywhere
// in the description and the counterpart, without regard to letter case. Every
// value travels as a bound parameter: the dates as dates (a date written as text
// would be read in the engine's own order of day and month), the text as a LIKE
// pattern in which "%" and "_" stand for themselves.
class ScheduleFilter final
{
public:
    // A WHERE condition (without the word WHERE) and its parameters, in order.
    struct Condition
    {
        QString sql;
        QVariantList params;
    };

    QDate from;
    QDate to;
    bool hideCompleted = true;
    QString search;

    Condition condition() const;

    // The LIKE pattern that finds `text` anywhere: between two "%", with "\", "%"
    // and "_" escaped by "\" (the condition says ESCAPE '\').
    static QString containsPattern(const QString &text);
    // The first and the last day of the month `day` falls in.
    static std::pair<QDate, QDate> monthOf(const QDate &day);

    friend bool operator==(const ScheduleFilter &, const ScheduleFilter &) = default;
};
