#include "store/recordwrite.h"

#include "store/query.h"
#include "store/tdm.h"

RecordWrite::RecordWrite(TDM &dm, Transaction &tr) : m_dm(dm), m_tr(tr), m_guard(tr) {}

int RecordWrite::nextId(const QString &table)
{
    const int id = m_dm.ProssimoID(table);
    // The rule reads what is committed; rows this transaction wrote and has not yet
    // committed would be numbered again. Where the rule draws from a generator the
    // generator is already past them and this changes nothing.
    const QVariant mine = Query::scalar(m_tr, QStringLiteral("SELECT MAX(ID) FROM ") + table);
    return mine.isNull() || mine.toInt() < id ? id : mine.toInt() + 1;
}

void RecordWrite::commit(bool restart)
{
    m_guard.commit(restart);
    const QVector<RecordChange> changes = std::exchange(m_changes, {});
    if (m_dm.Changes)
        for (const RecordChange &c : changes)
            m_dm.Changes->announce(c);
}
