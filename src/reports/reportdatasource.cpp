/*
 * Serves table cells from stored rows or from a reader function; a reader, when set, decides both
 * the row count and the values, and rows added are then ignored.
 */
#include "reports/reportdatasource.h"

TableDataSource::TableDataSource(const QStringList &columns) : m_columns(columns) {}

TableDataSource::TableDataSource(const QStringList &columns, int rows, Reader reader)
    : m_columns(columns), m_readerRows(rows), m_reader(std::move(reader))
{
}

void TableDataSource::addRow(const QVariantList &values)
{
    m_rows.push_back(values);
}

int TableDataSource::rowCount() const
{
    return m_reader ? m_readerRows : int(m_rows.size());
}

int TableDataSource::columnIndex(const QString &name) const
{
    // With duplicate names the first column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableDataSource::value(int row, int column) const
{
    // Out-of-range cells give an invalid value, and the reader is never called for them.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    if (m_reader)
        return m_reader(row, column);
    const QVariantList &values = m_rows[size_t(row)];
    // A row may be shorter than the column list; its missing cells are invalid.
    return column < values.size() ? values.at(column) : QVariant();
}
