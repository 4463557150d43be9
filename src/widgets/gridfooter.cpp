/*
 * Builds a strip with one cell per column of the grid's model; calls with a column outside the
 * cells change nothing or give an empty text.
 */
#include "widgets/gridfooter.h"

#include <QTableView>

GridFooter::GridFooter(QTableView *grid, QWidget *parent) : ColumnStrip(grid, 1, parent)
{
    // Counted once, so the grid must have its model before the footer is made.
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i)
        addCell(i, i);
}

void GridFooter::setText(int column, const QString &text)
{
    if (column >= 0 && column < cells().size())
        cells()[column].label->setFullText(text);
}

void GridFooter::extendLeft(int column, int first)
{
    if (column < 0 || column >= cells().size() || first < 0 || first > column)
        return;
    for (int i = first; i < column; ++i)
        cells()[i].label->hide();
    // For column 3 and first 1, cells 1 and 2 are hidden and cell 3 spans columns 1 to 3.
    setSpan(column, first, column);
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
