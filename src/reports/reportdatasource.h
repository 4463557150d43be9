#pragma once

#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

// The rows a data band runs through, read by column name.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // -1 for a column the source does not have.
    virtual int columnIndex(const QString &name) const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// Rows held in memory, or read on demand through a function.
class TableDataSource final : public ReportDataSource
{
public:
    using Reader = std::function<QVariant(int row, int column)>;

    explicit TableDataSource(const QStringList &columns);
    TableDataSource(const QStringList &columns, int rows, Reader reader);

    void addRow(const QVariantList &values);
    int rowCount() const override;
    int columnIndex(const QString &name) const override;
    QVariant value(int row, int column) const override;

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    int m_readerRows = 0;
    Reader m_reader;
};
