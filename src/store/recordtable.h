#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>

#include <optional>

class Transaction;

// The statements of one table that one writer owns, built from its columns (one
// of them "ID"): a row by its ID, and the insert, change and deletion of one row. A change
// or deletion of a row the caller read (`asRead`) finds it only while every column
// still holds what was read (as the value reads it: an empty text is also NULL,
// amounts to the millionth, blobs left out), so a change another user made meanwhile is refused
// with RowConflictError and its Italian message, never overwritten. Empty texts are stored as NULL.
class RecordTable final
{
public:
    // Text: empty and NULL are one; Flag: 1 or not (0, NULL); Amount: to the
    // millionth; AmountOrZero: the same, with NULL counting as 0.
    enum class Kind { Plain, Text, Flag, Amount, AmountOrZero, Blob };
    struct Column
    {
        QString name;
        Kind kind = Kind::Plain;
    };

    RecordTable(QString table, QVector<Column> columns);

    const QString &table() const { return m_table; }
    QStringList names() const;
    // The place of "ID" among the columns.
    int idColumn() const { return m_id; }

    // The row's values in column order, or nothing when no row has the ID.
    std::optional<QVariantList> load(Transaction &tr, int id) const;
    void insert(Transaction &tr, const QVariantList &values) const;
    // Many rows with one prepared statement.
    void insert(Transaction &tr, const QVector<QVariantList> &rows) const;
    // The row whose ID the values' ID column holds.
    void update(Transaction &tr, const QVariantList &values,
                const std::optional<QVariantList> &asRead) const;
    void remove(Transaction &tr, int id, const std::optional<QVariantList> &asRead) const;

private:
    QVariantList stored(const QVariantList &values) const;
    // "ID = ?" and, for a row read, every matched column; its parameters go to `params`.
    QString match(int id, const std::optional<QVariantList> &asRead, QVariantList &params) const;
    // Runs an update or delete that must touch its row; says why when it touched none.
    void runMatched(Transaction &tr, const QString &sql, const QVariantList &params, int id,
                    const QVariantList &words) const;

    QString m_table;
    QVector<Column> m_columns;
    int m_id = 0; // the index of "ID"
};
