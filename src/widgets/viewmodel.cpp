/*
 * Serves a grid straight from a table view, keeping no copy of the rows: data() reads the value at
 * each call, and the view's signals are passed on so that the grid asks again. The style hook can
 * override what a cell returns, and ticks go to the check handler.
 */
#include "widgets/viewmodel.h"

#include "store/tableview.h"

ViewModel::ViewModel(TableView &view, QVector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(std::move(columns))
{
    connect(&view, &TableView::rowsReset, this, [this] {
        // Nothing stands between the two calls because the model holds no rows; the reset just
        // makes the grid drop its indexes and read anew.
        beginResetModel();
        endResetModel();
    });
    connect(&view, &TableView::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int ViewModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell, and a closed view counts as empty.
    return parent.isValid() || !m_view.isOpen() ? 0 : m_view.rowCount();
}

int ViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &c = m_columns[index.column()];
    // The hook is asked first for every role, so a valid result replaces even the text; an invalid
    // one falls through to the column's own handling.
    if (m_style) {
        QVariant styled = m_style(index.row(), index.column(), role);
        if (styled.isValid())
            return styled;
    }
    const QVariant v = m_view.value(index.row(), c.field);
    switch (role) {
    case Qt::DisplayRole:
        // A check-box column shows no text, just the tick, which is set for any non-zero number;
        // null counts as 0.
        if (c.checkBox)
            return {};
        return c.format ? c.format(v) : (v.isNull() ? QString() : v.toString());
    case Qt::CheckStateRole:
        if (c.checkBox)
            return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(c.alignment);
    case Qt::ToolTipRole:
        return c.checkBox ? QVariant() : (c.format ? c.format(v) : v.toString());
    default:
        return {};
    }
}

QVariant ViewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    if (o == Qt::Horizontal && role == Qt::TextAlignmentRole && section < m_columns.size())
        return int(m_columns[section].alignment);
    return {};
}

Qt::ItemFlags ViewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without a check handler the ticks are shown but cannot be changed.
    if (index.isValid() && m_columns[index.column()].checkBox && m_check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || !m_check ||
        !m_columns[index.column()].checkBox)
        return false;
    // Nothing is stored here: the tick is drawn from the field, so it follows once the row itself
    // changes.
    m_check(index.row(), value.toInt() == Qt::Checked);
    return true;
}
