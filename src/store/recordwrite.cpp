#include "store/recordwrite.h"

#include "store/nextid.h"
#include "store/query.h"
#include "store/tdm.h"

#include <algorithm>

RecordWrite::RecordWrite(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr), m_guard(tr) {}

int RecordWrite::nextId(const QString &table, int count)
{
    count = std::max(1, count);
    const auto last = m_lastIds.constFind(table);
    if (last != m_lastIds.constEnd() && m_followOn.contains(table)) {
        const int first = *last + 1;
        m_lastIds[table] = first + count - 1;
        return first;
    }
    // The next-ID rule (TDM::ProssimoID), for a block at once: asked once per block,
    // it reads past the rows this write has made only once.
    int id = NextId::take(*m_dm.TSGenerico, table, count);
    if (last == m_lastIds.constEnd()) {
        // The rule reads what is committed; rows this transaction wrote before and has
        // not yet committed would be numbered again. Where the rule draws from a
        // generator, the generator is already past them and this changes nothing.
        const QVariant mine = Query::scalar(m_tr, QStringLiteral("SELECT MAX(ID) FROM ") + table);
        if (!mine.isNull() && mine.toInt() >= id)
            id = mine.toInt() + 1;
    } else if (id <= *last) {
        // The rule does not see this write's rows (the highest committed ID + 1): the
        // next ones follow on from the last given, without asking again, which would
        // read past every row written so far each time.
        m_followOn.insert(table);
        id = *last + 1;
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
