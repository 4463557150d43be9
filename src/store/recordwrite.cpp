#include "store/recordwrite.h"

#include "store/archiveconnection.h"
#include "store/query.h"
#include "store/tdm.h"

RecordWrite::RecordWrite(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr), m_guard(tr) {}

int RecordWrite::nextId(const QString &table)
{
    // An embedded archive is held by this program alone: once this write has asked,
    // its next IDs follow its own last one. Asking again for every row would read past
    // all of this write's rows not yet committed each time, which makes a write of a
    // few thousand rows take seconds.
    const auto known = m_lastIds.find(table);
    if (known != m_lastIds.end() && !m_dm.Database->isOnServer())
        return ++known.value();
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
