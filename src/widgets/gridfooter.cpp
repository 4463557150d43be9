#include "widgets/gridfooter.h"

#include <QTableView>

GridFooter::GridFooter(QTableView *grid, QWidget *parent) : ColumnStrip(grid, 1, parent)
{
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i)
        addCell(i, i);
}

void GridFooter::setText(int column, const QString &text)
{
    if (column >= 0 && column < cells().size())
        cells()[column].label->setFullText(text);
}

QString GridFooter::text(int column) const
{
    return column >= 0 && column < cells().size() ? cells()[column].label->fullText() : QString();
}

void GridFooter::setTextStyle(const QString &styleSheet)
{
    for (const Cell &c : cells())
        c.label->setStyleSheet(styleSheet);
}
