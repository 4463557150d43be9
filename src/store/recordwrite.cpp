#include "store/recordwrite.h"

#include "store/dberror.h"
#include "store/nextid.h"
#include "store/query.h"
#include "store/tdm.h"

RecordWrite::RecordWrite(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr), m_guard(tr) {}

int RecordWrite::nextId(const QString &table)
{
    // Once this write has asked, the table's generator is past every row, this write's
    // own included, and its next value alone is the next ID. The whole rule reads the
    // highest ID twice, past every row of this write not yet committed, which makes a
    // write of a few thousand rows take seconds.
    if (const auto known = m_lastIds.find(table); known != m_lastIds.end()) {
        try {
            const int id =
                Query::scalar(m_tr, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE")
                                        .arg(NextId::generatorOf(table)))
                    .toInt();
            if (id > known.value()) {
                known.value() = id;
                return id;
            }
        } catch (const ConnectionLostError &) {
            throw;
        } catch (const DbError &) {
            // No generator (an archive not yet upgraded): the whole rule below.
        }
    }
    const int id = m_dm.ProssimoID(table);
    // The rule reads what is committed; rows this transaction wrote and has not yet
    // committed would be numbered again. Where the rule draws from a generator the
    // generator is already past them and this changes nothing.
    const QVariant mine = Query::scalar(m_tr, QStringLiteral("SELECT MAX(ID) FROM ") + table);
    const int next = mine.isNull() || mine.toInt() < id ? id : mine.toInt() + 1;
    m_lastIds.insert(table, next);
    return next;
}

void RecordWrite::commit(bool restart)
{
    m_guard.commit(restart);
    const QVector<RecordChange> changes = std::exchange(m_changes, {});
    if (m_dm.Changes)
        for (const RecordChange &c : changes)
            m_dm.Changes->announce(c);
}
