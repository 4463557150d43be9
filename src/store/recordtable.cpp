/*
 * Builds the SQL of one table from its column list and guards changes by optimistic locking. An
 * update or deletion carries the values the caller read in its WHERE clause, so a row changed
 * meanwhile is not found, and a statement that touches no row ends in a RowConflictError.
 * Parameters are bound by position, so each list must grow in the order of the question marks in
 * its statement. Nothing is committed here; that is left to the owner of the transaction.
 */
#include "store/recordtable.h"

#include "formats/money.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/rowconflict.h"

#include <algorithm>

RecordTable::RecordTable(QString table, QVector<Column> columns)
    : m_table(std::move(table)), m_columns(std::move(columns))
{
    m_id = std::max(0, int(names().indexOf(QStringLiteral("ID"))));
}

QStringList RecordTable::names() const
{
    QStringList out;
    for (const Column &c : m_columns)
        out << c.name;
    return out;
}

std::optional<QVariantList> RecordTable::load(Transaction &tr, int id) const
{
    Query q(tr, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                    .arg(names().join(QStringLiteral(", ")), m_table));
    q.bind(0, id);
    q.execute();
    if (!q.next())
        return std::nullopt;
    QVariantList row;
    for (int i = 0; i < m_columns.size(); ++i)
        row << q.value(i);
    return row;
}

QVariantList RecordTable::stored(const QVariantList &values) const
{
    QVariantList out = values;
    // Covers only the values given, so a list shorter than the columns is not read past its end.
    // An empty blob becomes NULL just as an empty text does.
    for (int i = 0; i < m_columns.size() && i < out.size(); ++i) {
        const Kind k = m_columns[i].kind;
        if ((k == Kind::Text || k == Kind::Blob) && out[i].toString().isEmpty())
            out[i] = QVariant();
    }
    return out;
}

void RecordTable::insert(Transaction &tr, const QVariantList &values) const
{
    insert(tr, QVector<QVariantList>{values});
}

void RecordTable::insert(Transaction &tr, const QVector<QVariantList> &rows) const
{
    QStringList marks;
    for (int i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    Query q(tr, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(m_table, names().join(QStringLiteral(", ")),
                         marks.join(QStringLiteral(", "))));
    // If one row fails, the rows before it stay written in the transaction until the caller rolls
    // it back.
    for (const QVariantList &values : rows) {
        q.bindAll(stored(values));
        q.execute();
    }
}

QString RecordTable::match(int id, const std::optional<QVariantList> &asRead,
                           QVariantList &params) const
{
    // Parameters are appended, not replaced: an update passes a list that already holds its SET
    // values.
    QStringList terms{QStringLiteral("ID = ?")};
    params << id;
    // With the ID alone, the row is written whatever it holds now, and another user's change goes
    // unnoticed.
    if (!asRead)
        return terms.join(QStringLiteral(" AND "));
    const QVariantList &old = *asRead;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i == m_id)
            continue;
        const Column &c = m_columns[i];
        const QVariant v = old.value(i);
        switch (c.kind) {
        case Kind::Blob:
            break;
        case Kind::Text:
            // In SQL a NULL equals nothing, so a stored NULL is turned into an empty text before
            // it is compared.
            terms << QStringLiteral("COALESCE(%1, '') = ?").arg(c.name);
            params << v.toString();
            break;
        case Kind::Flag:
            // The value goes into the text of the condition, so no parameter is added. The NULL
            // test is needed because NULL <> 1 is not true in SQL.
            terms << (v.toInt() == 1 ? c.name + QStringLiteral(" = 1")
                                     : QStringLiteral("(%1 IS NULL OR %1 <> 1)").arg(c.name));
            break;
        case Kind::AmountOrZero:
            // Both sides are whole millionths: a stored 12.5 is compared as 12500000, and a NULL
            // on either side as 0.
            terms << QStringLiteral("CAST(COALESCE(%1, 0) * 1000000 AS BIGINT) = ?").arg(c.name);
            params << qlonglong(Money::fromDouble(v.toDouble()).micros());
            break;
        case Kind::Amount:
            if (v.isNull()) {
                terms << c.name + QStringLiteral(" IS NULL");
            } else {
                // A FLOAT read back as a double is matched to the millionth, not by an
                // equality of binary fractions that a rounding on the way could miss.
                terms << QStringLiteral("CAST(%1 * 1000000 AS BIGINT) = ?").arg(c.name);
                params << qlonglong(Money::fromDouble(v.toDouble()).micros());
            }
            break;
        case Kind::Plain:
            // A null value needs IS NULL, since "= ?" with NULL would match no row.
            if (v.isNull()) {
                terms << c.name + QStringLiteral(" IS NULL");
            } else {
                terms << c.name + QStringLiteral(" = ?");
                params << v;
            }
            break;
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

void RecordTable::update(Transaction &tr, const QVariantList &values,
                         const std::optional<QVariantList> &asRead) const
{
    QStringList sets;
    QVariantList params;
    const QVariantList row = stored(values);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i == m_id)
            continue;
        sets << m_columns[i].name + QStringLiteral(" = ?");
        params << row.value(i);
    }
    // The WHERE parameters must follow the SET ones. For columns ID, A, B and no row read, the
    // statement is "SET A = ?, B = ? WHERE ID = ?" and the list is A, B, ID.
    const int id = values.value(m_id).toInt();
    const QString where = match(id, asRead, params);
    runMatched(tr,
               QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(m_table, sets.join(QStringLiteral(", ")), where),
               params, id, asRead ? *asRead : values);
}

void RecordTable::remove(Transaction &tr, int id, const std::optional<QVariantList> &asRead) const
{
    QVariantList params;
    const QString where = match(id, asRead, params);
    // Without a row read there are no values to describe the row with, so the conflict text gets
    // an empty list.
    runMatched(tr, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where), params, id,
               asRead ? *asRead : QVariantList());
}

void RecordTable::runMatched(Transaction &tr, const QString &sql, const QVariantList &params,
                             int id, const QVariantList &words) const
{
    const QVector<QVariant> shown(words.begin(), words.end());
    try {
        Query q(tr, sql);
        q.bindAll(params);
        q.execute();
        if (q.affectedRows() > 0)
            return;
    } catch (const RowConflictError &) {
        // The engine refused it for another transaction's change of the row.
        throw RowConflictError(
            RowConflict::text(m_table, RowConflictError::Kind::Changed, names(), shown),
            RowConflictError::Kind::Changed);
    }
    // No row was touched: either the ID is gone, or the row is there but no longer holds what was
    // read. Counting by ID alone, in the same transaction, tells the two apart.
    const bool there =
        Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(m_table), {id})
            .toInt() > 0;
    const RowConflictError::Kind kind =
        there ? RowConflictError::Kind::Changed : RowConflictError::Kind::Gone;
    throw RowConflictError(RowConflict::text(m_table, kind, names(), shown), kind);
}
