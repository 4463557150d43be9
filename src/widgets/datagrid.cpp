#include "widgets/datagrid.h"

#include "store/tableview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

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

int DataGrid::topRow() const
{
    return m_model->rowCount() > 0 ? rowAt(0) : -1;
}

int DataGrid::firstWholeRow() const
{
    const int top = topRow();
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
    scrollTo(m_model->index(qMax(0, row - position.offset), 0), PositionAtTop);
    return true;
}

bool DataGrid::find(const QString &text, bool fromNext)
{
    const int n = m_model->rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    const int from = qMax(0, tableView().currentRow()) + (fromNext ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const int row = (from + i) % n;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const QString shown = m_model->index(row, c).data(Qt::DisplayRole).toString();
            if (shown.contains(text, Qt::CaseInsensitive)) {
                setCurrentIndex(m_model->index(row, qMax(0, currentIndex().column())));
                return true;
            }
        }
    }
    return false;
}

void DataGrid::openFindBox()
{
    if (!m_findBox) {
        m_findBox = new QLineEdit(this);
        m_findBox->setObjectName(QStringLiteral("findBox"));
        m_findBox->setPlaceholderText(QStringLiteral("Cerca"));
        m_findBox->setClearButtonEnabled(true);
        m_findBox->installEventFilter(this);
        connect(m_findBox, &QLineEdit::textEdited, this,
                [this](const QString &text) { showFindResult(find(text, false)); });
    }
    placeFindBox();
    m_findBox->show();
    m_findBox->raise();
    m_findBox->selectAll();
    m_findBox->setFocus(Qt::ShortcutFocusReason);
}

void DataGrid::closeFindBox()
{
    if (!m_findBox || m_findBox->isHidden())
        return;
    const bool hadFocus = m_findBox->hasFocus();
    m_findBox->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void DataGrid::showFindResult(bool found)
{
    const bool missed = !found && !m_findBox->text().isEmpty();
    m_findBox->setStyleSheet(missed ? QStringLiteral("QLineEdit { color: #b00000; }") : QString());
}

void DataGrid::placeFindBox()
{
    if (!m_findBox)
        return;
    const QRect area = viewport()->geometry();
    const int h = m_findBox->sizeHint().height();
    const int w = qMin(area.width(), qMax(160, area.width() / 2));
    m_findBox->setGeometry(area.right() - w + 1, area.bottom() - h + 1, w, h);
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFindBox();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findBox) {
        if (event->type() == QEvent::KeyPress) {
            // Escape and Enter belong to the box while it is open: they must neither
            // close the window nor act as "edit" on the grid.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                closeFindBox();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                showFindResult(find(m_findBox->text(), true));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            QTimer::singleShot(0, m_findBox, [this] {
                if (!m_findBox->hasFocus())
                    m_findBox->hide();
            });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        openFindBox();
        return;
    }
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
