#include "widgets/gridfooter.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

GridFooter::GridFooter(QTableView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i) {
        auto *l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_cells << l;
    }
    setFixedHeight(fontMetrics().height() + 8);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &GridFooter::relayout);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &GridFooter::relayout);
    relayout();
}

void GridFooter::setText(int column, const QString &text)
{
    if (column >= 0 && column < m_cells.size())
        m_cells[column]->setText(text);
}

QString GridFooter::text(int column) const
{
    return column >= 0 && column < m_cells.size() ? m_cells[column]->text() : QString();
}

void GridFooter::setTextStyle(const QString &styleSheet)
{
    for (QLabel *l : m_cells)
        l->setStyleSheet(styleSheet);
}

void GridFooter::relayout()
{
    QHeaderView *h = m_grid->horizontalHeader();
    const int x0 = m_grid->frameWidth();
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(x0 + h->sectionViewportPosition(i), 0, h->sectionSize(i),
                                height());
}
