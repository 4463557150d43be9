/*
 * Turns a due date into a row of TSCADENZE and back, and leaves loading, saving and deleting to a
 * RecordStore made for each call. The column list, rowOf and valueOf share one column order, so a
 * column added or moved has to change in all three together. The value a caller read earlier goes
 * through the same conversion as the new one.
 */
#include "duedatescore/duedatestore.h"

#include "store/recordstore.h"
#include "store/recordtable.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TSCADENZE");

const RecordTable &table()
{
    using K = RecordTable::Kind;
    static const RecordTable t(kTable, {{QStringLiteral("ID")},
                                        {QStringLiteral("DESCRIZIONE"), K::Text},
                                        {QStringLiteral("CONTROPARTE"), K::Text},
                                        {QStringLiteral("DATA")},
                                        {QStringLiteral("COMPLETATO"), K::Flag},
                                        {QStringLiteral("IMPORTO"), K::Amount}});
    return t;
}

// The archive's edge: the value's money becomes the FLOAT column's double here only.
QVariantList rowOf(const DueDate &d)
{
    // A missing date or amount becomes NULL, not a default date or 0, so valueOf can give it back
    // as missing.
    return {d.id,
            d.description,
            d.counterpart,
            d.date.isValid() ? QVariant(d.date) : QVariant(),
            d.completed ? 1 : 0,
            d.amount ? QVariant(d.amount->toDouble()) : QVariant()};
}

DueDate valueOf(const QVariantList &row)
{
    DueDate d;
    d.id = row.value(0).toInt();
    d.description = row.value(1).toString();
    d.counterpart = row.value(2).toString();
    d.date = row.value(3).toDate();
    // NULL reads as 0, so the due date counts as open.
    d.completed = row.value(4).toInt() == 1;
    if (!row.value(5).isNull())
        d.amount = Money::fromDouble(row.value(5).toDouble());
    return d;
}

std::optional<QVariantList> rowOf(const std::optional<DueDate> &d)
{
    return d ? std::optional<QVariantList>(rowOf(*d)) : std::nullopt;
}

} // namespace

DueDateStore::DueDateStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

RecordStore DueDateStore::records() const
{
    return RecordStore(m_dm, *m_dm.TSTScadenze, m_write, table());
}

DueDate DueDateStore::fromColumns(const QVariantMap &columns)
{
    return valueOf(RecordStore::rowOf(table(), columns));
}

std::optional<DueDate> DueDateStore::load(int id) const
{
    const std::optional<QVariantList> row = records().load(id);
    return row ? std::optional<DueDate>(valueOf(*row)) : std::nullopt;
}

// Callers keep the result, not `value`, as their next `asRead`: the stored amount may differ from
// the one given.
DueDate DueDateStore::save(const DueDate &value, const std::optional<DueDate> &asRead)
{
    // As the archive holds it now: IMPORTO keeps single precision only.
    return valueOf(records().save(rowOf(value), rowOf(asRead), true));
}

void DueDateStore::remove(int id, const std::optional<DueDate> &asRead)
{
    records().remove(id, rowOf(asRead));
}
