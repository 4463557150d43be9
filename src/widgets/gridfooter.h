#pragma once

#include <QVector>
#include <QWidget>

class QLabel;
class QTableView;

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
