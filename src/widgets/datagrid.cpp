/*
 * Keeps the grid's current row and the table view's current row equal in both directions, and
 * remembers a place in the list by key and offset. A row chosen in the grid reaches the view
 * through the selection model's signal; a row chosen in the view, or a model reset, comes back
 * through syncFromView(), where m_syncing stops the echo. Searching is handed to GridFind.
 */
#include "widgets/datagrid.h"

#include "widgets/gridfind.h"
#include "widgets/gridkeys.h"

#include "store/tableview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

DataGrid::DataGrid(TableView &view, QVector<GridColumn> columns, QWidget *parent)
    : QTableView(parent), m_model(new ViewModel(view, columns, this)), m_find(new GridFind(*this))
{
    // Has to come first: setModel() creates the selection model connected below and the header
    // sections that setColumnWidth() sizes.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    letTabLeave(this);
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
    // The view's row can lie outside the model's rows; the grid then keeps the selection it has.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    // The column is kept across the move; with no current cell it is -1, which becomes 0.
    const int col = qMax(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, col));
    scrollTo(m_model->index(row, col));
    m_syncing = false;
}

int DataGrid::topRow() const
{
    return m_model->rowCount() > 0 ? rowAt(0) : -1;
}

int DataGrid::firstWholeRow() const
{
    const int top = topRow();
    // A negative position means the row starts above the viewport: with row 7 at -5, row 8 is the
    // first whole one. A last row shown in part is still returned, there being none after it.
    if (top >= 0 && rowViewportPosition(top) < 0 && top + 1 < m_model->rowCount())
        return top + 1;
    return top;
}

DataGrid::Position DataGrid::position(const QString &keyField) const
{
    Position p;
    const int row = tableView().currentRow();
    if (row < 0)
        return p;
    p.key = tableView().value(row, keyField);
    // Counted from a whole row: restoring puts that row at the top, and an offset
    // taken from a half-shown one would push the row below the grid's edge.
    const int top = firstWholeRow();
    // With row 10 the first whole one and row 14 current, the offset is 4. A current row scrolled
    // off above gives 0.
    p.offset = top >= 0 && row >= top ? row - top : 0;
    return p;
}

bool DataGrid::restorePosition(const Position &position, const QString &keyField)
{
    if (position.key.isNull() || !tableView().locate(keyField, position.key))
        return false;
    const int row = tableView().currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return false;
    syncFromView();
    // Comes after syncFromView(), whose scrollTo() only brings the row into sight. Row 20 with
    // offset 4 puts row 16 at the top.
    scrollTo(m_model->index(qMax(0, row - position.offset), 0), PositionAtTop);
    return true;
}

bool DataGrid::find(const QString &text, bool fromNext)
{
    return m_find->find(text, fromNext);
}

void DataGrid::openFindBox()
{
    m_find->open();
}

QLineEdit *DataGrid::findBox() const
{
    return m_find->box();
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
