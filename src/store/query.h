#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class Transaction;

// A short-lived statement with bound parameters. Each parameter is sent with the
// SQL type the engine describes for it (a FLOAT column is matched by a FLOAT, not a
// DOUBLE), texts cross as Windows-1252, NULL is an invalid or null QVariant.
// Results: texts as QString, binary blobs as QByteArray, dates as QDate, exact
// integers as qlonglong, everything else numeric as double.
class Query final
{
public:
    Query(Transaction &tr, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    int paramCount() const;
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);

    // Runs the statement; a select opens its cursor, to be read with next().
    void execute();
    bool next();
    // The number of rows the last insert, update or delete touched.
    int affectedRows() const;

    int columnCount() const;
    QString columnName(int index) const;
    int columnIndex(const QString &name) const;
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    bool isTextColumn(int index) const; // VARCHAR or CHAR holding characters
    bool isBlobColumn(int index) const;

    static void run(Transaction &tr, const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or an invalid QVariant when no row comes back.
    static QVariant scalar(Transaction &tr, const QString &sql, const QVariantList &params = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
