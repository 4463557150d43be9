#pragma once

#include "store/query.h"
#include "store/transaction.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// One journal entry for a test's archive; columns not set are NULL.
struct JournalEntry
{
    JournalEntry(int id, const QDate &date) { columns = {{"ID", id}, {"DATA", date}}; }
    JournalEntry &set(const char *column, const QVariant &value)
    {
        columns[QLatin1String(column)] = value;
        return *this;
    }
    JournalEntry &cassaAvere(double v) { return set("CASSAAVERE", v); }
    JournalEntry &cassaDare(double v) { return set("CASSADARE", v); }
    JournalEntry &bancaAvere(double v) { return set("BANCAAVERE", v); }
    JournalEntry &bancaDare(double v) { return set("BANCADARE", v); }
    JournalEntry &fuoriCassa(double v) { return set("FUORICASSA", v); }
    JournalEntry &gruppo(const QString &v) { return set("GRUPPO", v); }
    JournalEntry &controparte(const QString &v) { return set("CONTROPARTE", v); }

    QVariantMap columns;
};

// Inserts the entries with bound values and commits. A text column given as an empty
// QString is written as the empty text itself, as other programs may have left it
// (the program's own views store it as NULL).
inline void insertEntries(Transaction &tr, const std::vector<JournalEntry> &entries)
{
    for (const JournalEntry &e : entries) {
        QStringList names, marks;
        QVariantList values;
        for (auto it = e.columns.begin(); it != e.columns.end(); ++it) {
            names << it.key();
            const bool empty = it->typeId() == QMetaType::QString && it->toString().isEmpty();
            marks << (empty ? QStringLiteral("''") : QStringLiteral("?"));
            if (!empty)
                values << *it;
        }
        Query::run(tr,
                   QStringLiteral("INSERT INTO TPNOTA (%1) VALUES (%2)")
                       .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
    }
    tr.commit();
}
