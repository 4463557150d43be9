#pragma once

#include "statscore/statstables.h"

#include <QHash>
#include <QStringList>

class Transaction;

// The figures of one year of the journal: the monthly table and the summary by
// category or by counterpart. Each filling reads the year's entries in one grouped
// pass (value x month), summing every amount in exact millionths, and the table is
// the sum of the summary's groups, so both always add up to the same totals.
//
// The summary has one row per value the column holds in any year, in the archive's
// order; the values are read once per grouping and kept for the object's life. An
// entry without a category (or counterpart) is NULL in the archive: it belongs to
// the row with the empty description, together with any empty text.
class YearStatistics final
{
public:
    explicit YearStatistics(Transaction &tr);

    // Both row sets of `year`; throws DbError when the engine fails.
    void fill(int year, Stats::Grouping grouping, Stats::VTStats &stats,
              Stats::VTRiepilogo &summary);
    // The summary alone, as after a change of grouping.
    void fillSummary(int year, Stats::Grouping grouping, Stats::VTRiepilogo &summary);

    // The distinct values of the grouping's column over all years, read on first use.
    const QStringList &values(Stats::Grouping grouping);
    // How many times distinct values have been read from the archive.
    int valueReads() const { return m_valueReads; }
    // How many passes had to run again keyed by the text, two texts having met
    // under one hash.
    int exactPasses() const { return m_exactPasses; }

    // The same figures computed the slow, obvious way: for every month two sum
    // statements over its first to last day, and for every value and month one more.
    // Kept as the yardstick the grouped pass is checked and measured against.
    static void fillMonthByMonth(Transaction &tr, int year, Stats::Grouping grouping,
                                 const QStringList &values, Stats::VTStats &stats,
                                 Stats::VTRiepilogo &summary);
    // The archive column of a grouping.
    static QString column(Stats::Grouping grouping);
    // The column's distinct values in the engine's order, NULL first: by grouping
    // the whole journal, and by walking the column's index where it has one.
    static QStringList groupedValues(Transaction &tr, Stats::Grouping grouping);
    static QStringList indexedValues(Transaction &tr, Stats::Grouping grouping);
    static bool hasIndexOn(Transaction &tr, const QString &column);

private:
    struct Values
    {
        bool read = false;
        QStringList texts;
        QHash<QString, int> rowOf; // by key()
    };
    // Texts that the engine compares as equal (trailing blanks do not count) share
    // one key.
    static QString key(const QString &text);
    Values &valuesOf(Stats::Grouping grouping);
    void pass(int year, Stats::Grouping grouping, Stats::VTStats *stats,
              Stats::VTRiepilogo &summary);
    // One run of the pass's query over the year: false, with the figures half read,
    // when two texts met under one hash.
    bool readPass(const QString &sql, int year, const Values &values, Stats::VTStats *stats,
                  Stats::VTRiepilogo &summary);

    Transaction &m_tr;
    Values m_categories;
    Values m_counterparts;
    int m_valueReads = 0;
    int m_exactPasses = 0;
};
