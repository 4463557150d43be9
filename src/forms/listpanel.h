#pragma once

#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"

#include <QWidget>

#include <functional>

class EditorWindow;
class GridFooter;
class QMenu;
class QPushButton;
class QVBoxLayout;

// The list window pattern, as a panel a window places (alone, or one per tab): a
// grid on a view of the data module with the row count under it ("N° #0  "),
// "&Nuovo", "&Modifica", "&Elimina" and the same three in the grid's context menu,
// Enter and double-click as "&Modifica". New rows get the table's next ID; the
// deletion asks "Eliminare "name" ?" and only "Si" deletes.
class ListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListPanel)
public:
    struct Config
    {
        QString table;     // for the next ID of new rows
        QString nameField; // named by the deletion question
        QVector<GridColumn> columns;
        // Makes the editor for the current row; `isNew` picks its caption.
        std::function<EditorWindow *(QWidget *parent, bool isNew)> editor;
        // Starts the new row; empty: append it with the table's next ID. A view whose
        // new rows need more than an ID starts them its own way.
        std::function<void(TableView &view)> startRow;
        // False when the window lays the three buttons out itself.
        bool buttonsRow = true;
        // Reads the view again after an editor or a deletion; empty: reopen() with
        // the view's own selection. A list whose selection is its filter applies it;
        // one whose view commits at once may keep its rows (a reload doing nothing).
        std::function<void()> reload;
        // The editor edits a value that it writes through its table's writer: "&Nuovo"
        // starts no row, "&Modifica" puts none into edit state, and the value saved
        // goes into the list (applySaved; empty: reload, then the row of its ID is
        // made current). The deletion is removeRow's, of the current row.
        bool editsValues = false;
        std::function<void(const QVariant &savedId)> applySaved;
        std::function<void(TableView &view)> removeRow;
    };

    ListPanel(TableView &view, Config config, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    GridFooter *footer() const { return m_footer; }
    QMenu *menu() const { return m_menu; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    // Extra buttons go beside the three.
    void addButton(QPushButton *button);
    // A widget between the grid (with its footer) and the buttons.
    void addBelowGrid(QWidget *widget);
    TableView &view() const { return m_grid->tableView(); }

public slots:
    void BNuovoClick();
    void BModificaClick();
    void BEliminaClick();
    void refreshFooter();

signals:
    // Emitted when the editor has closed or a deletion was answered, after the view
    // was read again and the grid took the focus.
    void editorClosed(bool wasNew);
    void deletionAnswered(bool deleted);
    // "&Nuovo" was asked for; the new row is not there yet.
    void aboutToAppend();
    // Just before an editor opens, with the row already in insert or edit state
    // (the operations list remembers its position here).
    void aboutToEdit();

private:
    void runEditor(bool isNew);
    void reload();

    Config m_cfg;
    DataGrid *m_grid;
    GridFooter *m_footer;
    QMenu *m_menu;
    QPushButton *m_new;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QWidget *m_buttons;
    QVBoxLayout *m_layout;
};
