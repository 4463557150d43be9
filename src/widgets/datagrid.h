#pragma once

#include "widgets/viewmodel.h"

#include <QTableView>

class GridFind;
class QLineEdit;

// A read-only grid over a table view: whole-row selection that follows the view's
// current row both ways; Enter and double-click emit activated (the windows' "edit").
// Typing letters finds the next row whose text in the current column starts with
// them; Ctrl+F opens the grids' find box (GridFind).
class DataGrid final : public QTableView
{
    Q_OBJECT
public:
    // Where the current row stands: its key and its place among the visible rows.
    struct Position
    {
        QVariant key;
        int offset = 0;
    };

    DataGrid(TableView &view, QVector<GridColumn> columns, QWidget *parent = nullptr);

    ViewModel *viewModel() const { return m_model; }
    TableView &tableView() const { return m_model->view(); }
    int rows() const { return m_model->rowCount(); }
    // The first row the grid shows at its top, -1 when it shows none.
    int topRow() const;
    // The first row the grid shows whole: scrolled to its end, the grid may show only
    // the lower part of its top row. -1 when it shows none.
    int firstWholeRow() const;

    // The current row's key and its place counted from the first whole row.
    Position position(const QString &keyField = QStringLiteral("ID")) const;
    // Makes the row with the key current again and shows it at the same place. False,
    // with nothing changed, when no row has the key.
    bool restorePosition(const Position &position, const QString &keyField = QStringLiteral("ID"));

    // Makes current the first row from the current one (or from the one after it)
    // whose shown text contains `text`, ignoring case, going round at the end.
    bool find(const QString &text, bool fromNext);
    void openFindBox();
    QLineEdit *findBox() const;

signals:
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void syncFromView();

    ViewModel *m_model;
    GridFind *m_find;
    bool m_syncing = false;
};
