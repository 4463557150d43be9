#pragma once

#include "widgets/viewmodel.h"

#include <QTableView>

class QLabel;

// A read-only grid over a table view: whole-row selection that follows the view's
// current row both ways; Enter and double-click emit activated (the windows' "edit").
// Typing letters finds the next row whose first text column starts with them.
class DataGrid final : public QTableView
{
    Q_OBJECT
public:
    DataGrid(TableView &view, QVector<GridColumn> columns, QWidget *parent = nullptr);

    ViewModel *viewModel() const { return m_model; }
    TableView &tableView() const { return m_model->view(); }
    int rows() const { return m_model->rowCount(); }

signals:
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void syncFromView();

    ViewModel *m_model;
    bool m_syncing = false;
};

// The footer strip under a grid: one cell per grid column, kept under its column.
class GridFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QTableView *grid, QWidget *parent = nullptr);

    void setText(int column, const QString &text);
    QString text(int column) const;
    void setTextStyle(const QString &styleSheet);

private:
    void relayout();

    QTableView *m_grid;
    QVector<QLabel *> m_cells;
};
