#include "duedates/schedulefilter.h"

#include <QStringList>

ScheduleFilter::Condition ScheduleFilter::condition() const
{
    Condition c;
    // Rows without an ID, or with ID 0, are not due dates of the schedule.
    QStringList parts{QStringLiteral("ID <> 0")};
    if (hideCompleted)
        parts << QStringLiteral("COMPLETATO = 0");
    parts << QStringLiteral("DATA >= ? AND DATA <= ?");
    c.params << from << to;
    if (!search.isEmpty()) {
        // The same text the view's CampoMisto holds: description, a blank,
        // counterpart, an empty value counting as empty text. UPPER folds both sides
        // in the connection's character set, so "è" meets "È".
        parts << QStringLiteral("UPPER(COALESCE(DESCRIZIONE, '') || ' ' || "
                                "COALESCE(CONTROPARTE, '')) LIKE UPPER(?) ESCAPE '\\'");
        c.params << containsPattern(search);
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

QString ScheduleFilter::containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

std::pair<QDate, QDate> ScheduleFilter::monthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}
