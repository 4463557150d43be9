#include "widgets/datagrid.h"

#include "store/tableview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>

DataGrid::DataGrid(TableView &view, QVector<GridColumn> columns, QWidget *parent)
    : QTableView(parent), m_model(new ViewModel(view, columns, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
    horizontalHeader()->setStretchLastSection(true);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing && current.isValid())
                    tableView().setCurrentRow(current.row());
            });
    connect(&view, &TableView::currentRowChanged, this, &DataGrid::syncFromView);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::syncFromView);
    syncFromView();
}

void DataGrid::syncFromView()
{
    const int row = tableView().isOpen() ? tableView().currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    const int col = qMax(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, col));
    scrollTo(m_model->index(row, col));
    m_syncing = false;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit rowActivated();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore(); // the window closes
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit rowActivated();
}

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
