#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

class TableView;

// One column of a grid: the field it shows, its title, alignment and text.
struct GridColumn
{
    QString field;
    QString title;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(const QVariant &)> format; // plain text when empty
    bool checkBox = false;
    int width = 0; // 0: the grid decides
};

// A grid's model over a table view of the data module: rows are the view's rows,
// the view's changes show at once. Row colours and fonts come from a style hook;
// a check-box column reports the user's tick through a handler.
class ViewModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using RowStyle = std::function<QVariant(int row, int column, int role)>;
    using CheckHandler = std::function<void(int row, bool checked)>;

    ViewModel(TableView &view, QVector<GridColumn> columns, QObject *parent = nullptr);

    TableView &view() const { return m_view; }
    const QVector<GridColumn> &columns() const { return m_columns; }
    void setRowStyle(RowStyle style) { m_style = std::move(style); }
    void setCheckHandler(CheckHandler handler) { m_check = std::move(handler); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    TableView &m_view;
    QVector<GridColumn> m_columns;
    RowStyle m_style;
    CheckHandler m_check;
};
