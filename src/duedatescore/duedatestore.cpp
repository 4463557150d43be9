#include "duedatescore/duedatestore.h"

#include "store/recordtable.h"
#include "store/recordwrite.h"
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

DueDate DueDateStore::fromColumns(const QVariantMap &columns)
{
    QVariantList row;
    for (const QString &name : table().names())
        row << columns.value(name);
    return valueOf(row);
}

std::optional<DueDate> DueDateStore::load(int id) const
{
    Transaction &tr = m_write ? m_write->transaction() : *m_dm.TSTScadenze;
    const std::optional<QVariantList> row = table().load(tr, id);
    return row ? std::optional<DueDate>(valueOf(*row)) : std::nullopt;
}

DueDate DueDateStore::save(const DueDate &value, const std::optional<DueDate> &asRead)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTScadenze);
    DueDate saved = value;
    const bool isNew = saved.id == 0;
    if (isNew) {
        saved.id = write.nextId(kTable);
        table().insert(write.transaction(), rowOf(saved));
    } else {
        table().update(write.transaction(), rowOf(saved), rowOf(asRead));
    }
    // What the archive holds now: IMPORTO keeps single precision only.
    if (const std::optional<QVariantList> row = table().load(write.transaction(), saved.id))
        saved = valueOf(*row);
    write.note({kTable, isNew ? RecordChange::Kind::Added : RecordChange::Kind::Changed, saved.id});
    if (own)
        own->commit();
    return saved;
}

void DueDateStore::remove(int id, const std::optional<DueDate> &asRead)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTScadenze);
    table().remove(write.transaction(), id, rowOf(asRead));
    write.note({kTable, RecordChange::Kind::Removed, id});
    if (own)
        own->commit();
}
