#include "store/recordwrite.h"

#include "store/dberror.h"
#include "store/nextid.h"
#include "store/query.h"
#include "store/tdm.h"

#include <algorithm>

RecordWrite::RecordWrite(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr), m_guard(tr) {}

int RecordWrite::nextId(const QString &table, int count)
{
    count = std::max(1, count);
    const auto last = m_lastIds.find(table);
    if (last != m_lastIds.end()) {
        if (m_followOn.contains(table)) {
            const int first = last.value() + 1;
            last.value() = first + count - 1;
            return first;
        }
        // Once this write has asked, the table's generator is past every row, this
        // write's own included, and its next values alone are the next IDs. The whole
        // rule reads the highest ID past every row of this write not yet committed,
        // which makes a write of a few thousand rows take seconds.
        try {
            const int end =
                Query::scalar(m_tr, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                                        .arg(NextId::generatorOf(table))
                                        .arg(count))
                    .toInt();
            if (end - count + 1 > last.value()) {
                last.value() = end;
                return end - count + 1;
            }
        } catch (const ConnectionLostError &) {
            throw;
        } catch (const DbError &) {
            // No generator (an archive not yet upgraded): the whole rule below.
        }
    }
    // The next-ID rule (TDM::ProssimoID), for a block at once.
    int id = NextId::take(*m_dm.TSGenerico, table, count);
    if (last == m_lastIds.end()) {
        // The rule reads what is committed; rows this transaction wrote before and has
        // not yet committed would be numbered again. Where the rule draws from a
        // generator, the generator is already past them and this changes nothing.
        const QVariant mine = Query::scalar(m_tr, QStringLiteral("SELECT MAX(ID) FROM ") + table);
        if (!mine.isNull() && mine.toInt() >= id)
            id = mine.toInt() + 1;
    } else if (id <= last.value()) {
        // The rule does not see this write's rows (the highest committed ID + 1): the
        // next ones follow on from the last given, without asking again.
        m_followOn.insert(table);
        id = last.value() + 1;
    }
    m_lastIds[table] = id + count - 1;
    return id;
}

void RecordWrite::commit(bool restart)
{
    m_guard.commit(restart);
    const QVector<RecordChange> changes = std::exchange(m_changes, {});
    if (m_dm.Changes)
        for (const RecordChange &c : changes)
            m_dm.Changes->announce(c);
}
