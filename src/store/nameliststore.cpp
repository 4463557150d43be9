/*
 * Reads and writes single names by handing two-column rows (ID, name) to RecordStore, with the
 * table chosen by the list. Writes either join the RecordWrite given to the constructor, whose
 * commit is left to its owner, or go through the list's own transaction. Only addAs() inserts
 * without RecordStore, and so notes its change itself.
 */
#include "store/nameliststore.h"

#include "store/query.h"
#include "store/recordstore.h"
#include "store/recordtable.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

// Anything but Operations gets the categories table, as in own(); the constructor's assertion,
// active only in debug builds, states which lists may come here. Column 0 is the ID and column 1
// the name, an order the methods below rely on by position.
const RecordTable &table(NameLists::List list)
{
    using K = RecordTable::Kind;
    static const RecordTable operations(
        QStringLiteral("TOPERAZIONI"),
        {{QStringLiteral("ID")}, {QStringLiteral("OPERAZIONE"), K::Text}});
    static const RecordTable categories(
        QStringLiteral("TDESCRIZIONI"),
        {{QStringLiteral("ID")}, {QStringLiteral("DESCRIZIONE"), K::Text}});
    return list == NameLists::List::Operations ? operations : categories;
}

} // namespace

NameListStore::NameListStore(TDM &dm, NameLists::List list, RecordWrite *write)
    : m_dm(dm), m_list(list), m_write(write)
{
    Q_ASSERT(list == NameLists::List::Operations || list == NameLists::List::Categories);
}

Transaction &NameListStore::own() const
{
    return m_list == NameLists::List::Operations ? *m_dm.TSTOperazioni : *m_dm.TSTDescrizioni;
}

bool NameListStore::add(const QString &name)
{
    std::optional<RecordWrite> mine;
    // `mine` is filled only when no write was given, and it is declared outside the expression so
    // that the reference stays valid to the end of the method. The commit below tests it for the
    // same reason: a caller's write must not be committed here.
    RecordWrite &write = m_write ? *m_write : mine.emplace(m_dm, own());
    const RecordTable &t = table(m_list);
    const QString column = t.names().value(1);
    if (Query::scalar(write.transaction(),
                      QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(t.table(), column),
                      {name})
            .isValid())
        return false;
    RecordStore(m_dm, own(), &write, t).save({0, name}, std::nullopt);
    if (mine)
        mine->commit();
    return true;
}

std::optional<QString> NameListStore::load(int id) const
{
    const std::optional<QVariantList> row =
        RecordStore(m_dm, own(), m_write, table(m_list)).load(id);
    return row ? std::optional<QString>(row->value(1).toString()) : std::nullopt;
}

int NameListStore::save(int id, const QString &name, const std::optional<QString> &asRead)
{
    // The name as read is widened to a whole row in column order, so that it can be compared with
    // the stored one; without it, RecordStore gets no earlier row.
    const std::optional<QVariantList> read =
        asRead ? std::optional<QVariantList>(QVariantList{id, *asRead}) : std::nullopt;
    return RecordStore(m_dm, own(), m_write, table(m_list)).save({id, name}, read).value(0).toInt();
}

void NameListStore::remove(int id, const std::optional<QString> &asRead)
{
    const std::optional<QVariantList> read =
        asRead ? std::optional<QVariantList>(QVariantList{id, *asRead}) : std::nullopt;
    RecordStore(m_dm, own(), m_write, table(m_list)).remove(id, read);
}

void NameListStore::addAs(int id, const QString &name)
{
    std::optional<RecordWrite> mine;
    RecordWrite &write = m_write ? *m_write : mine.emplace(m_dm, own());
    table(m_list).insert(write.transaction(), QVariantList{id, name});
    write.note({table(m_list).table(), RecordChange::Kind::Added, id});
    if (mine)
        mine->commit();
}
