/*
 * Shows the rows of a view in a grid with a row count below, and creates, edits and deletes them.
 * Buttons, context menu and row activation lead to the same click handlers, which prepare the view
 * and then open an editor through runEditor(), or delete once the user agrees. Callbacks in the
 * config can replace the default way to start, remove or reload a row. With editsValues the view
 * is not put into insert or edit state, because the editor works on a value of its own.
 */
#include "forms/listpanel.h"

#include "forms/editorwindow.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

ListPanel::ListPanel(TableView &view, Config config, QWidget *parent)
    : QWidget(parent), m_cfg(std::move(config))
{
    m_grid = new DataGrid(view, m_cfg.columns, this);
    m_footer = new GridFooter(m_grid, this);
    m_new = new QPushButton(QStringLiteral("&Nuovo"), this);
    m_edit = new QPushButton(QStringLiteral("&Modifica"), this);
    m_delete = new QPushButton(QStringLiteral("&Elimina"), this);
    m_new->setObjectName(QStringLiteral("BNuovo"));
    m_edit->setObjectName(QStringLiteral("BModifica"));
    m_delete->setObjectName(QStringLiteral("BElimina"));
    for (QPushButton *b : {m_new, m_edit, m_delete})
        b->setAutoDefault(false);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_new);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    row->addStretch();
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_grid);
    m_layout->addWidget(m_footer);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_buttons);
    // Hiding the row leaves the context menu and row activation as the ways to reach the same
    // handlers.
    m_buttons->setVisible(m_cfg.buttonsRow);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Nuovo"), this, &ListPanel::BNuovoClick);
    m_menu->addAction(QStringLiteral("Modifica"), this, &ListPanel::BModificaClick);
    m_menu->addAction(QStringLiteral("Elimina"), this, &ListPanel::BEliminaClick);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_grid->viewport()->mapToGlobal(p)); });

    connect(m_new, &QPushButton::clicked, this, &ListPanel::BNuovoClick);
    connect(m_edit, &QPushButton::clicked, this, &ListPanel::BModificaClick);
    connect(m_delete, &QPushButton::clicked, this, &ListPanel::BEliminaClick);
    connect(m_grid, &DataGrid::rowActivated, this, &ListPanel::BModificaClick);
    connect(m_grid->model(), &QAbstractItemModel::modelReset, this, &ListPanel::refreshFooter);
    // The count follows model resets only from the connection above on, so rows already loaded are
    // counted here.
    refreshFooter();
}

void ListPanel::addButton(QPushButton *button)
{
    button->setAutoDefault(false);
    auto *row = static_cast<QHBoxLayout *>(m_buttons->layout());
    // The last layout item is the stretch: with the three standard buttons count() is 4, so a new
    // one goes in at 3, right after "Elimina".
    row->insertWidget(row->count() - 1, button);
}

void ListPanel::addBelowGrid(QWidget *widget)
{
    // The widget takes the index of the buttons row and pushes it down, so widgets added by
    // several calls stand in call order.
    const int at = m_layout->indexOf(m_buttons);
    m_layout->insertWidget(at, widget);
    m_layout->insertSpacing(at + 1, 8);
}

void ListPanel::refreshFooter()
{
    m_footer->setText(0, QStringLiteral("N° %1  ").arg(m_grid->rows()));
}

void ListPanel::reload()
{
    if (m_cfg.reload)
        m_cfg.reload();
    else
        view().reopen();
}

void ListPanel::runEditor(bool isNew)
{
    emit aboutToEdit();
    QVariant saved;
    {
        // Owned here although window() is passed along, so the editor is destroyed before the list
        // is refreshed, even if exec() throws.
        std::unique_ptr<EditorWindow> editor(m_cfg.editor(window(), isNew));
        // Values set while the row or the editor was prepared are not the user's changes: closing
        // an untouched editor asks nothing.
        editor->setClean(true);
        editor->exec();
        saved = editor->savedId();
    }
    // applySaved takes the place of the reload, so it must bring the saved value into the list
    // itself. After a cancel the ID is invalid and the list is reloaded.
    if (m_cfg.editsValues && saved.isValid() && m_cfg.applySaved) {
        m_cfg.applySaved(saved);
    } else {
        reload(); // a commit ended the view's transaction
        if (saved.isValid())
            view().locate(QStringLiteral("ID"), saved);
    }
    m_grid->setFocus();
    emit editorClosed(isNew);
}

void ListPanel::BNuovoClick()
{
    TableView &v = view();
    emit aboutToAppend();
    if (m_cfg.editsValues) {
        // the editor starts its own value
    } else if (m_cfg.startRow) {
        m_cfg.startRow(v);
    } else {
        v.append();
        v.setValue(QStringLiteral("ID"), DM->ProssimoID(m_cfg.table));
    }
    runEditor(true);
}

void ListPanel::BModificaClick()
{
    if (view().isEmpty())
        return;
    // Edit state must be set before the editor opens: on a conflict it offers to reload a changed
    // row only in that state.
    if (!m_cfg.editsValues)
        view().edit();
    runEditor(false);
}

void ListPanel::BEliminaClick()
{
    TableView &v = view();
    if (v.isEmpty())
        return;
    const QString name = v.value(m_cfg.nameField).toString();
    const bool yes = DM->Conferma(QStringLiteral("Eliminare \"%1\" ?").arg(name));
    if (yes) {
        // Only a row conflict is handled here; another error leaves the method before the reload
        // and the signal.
        try {
            if (m_cfg.removeRow) {
                m_cfg.removeRow(v);
            } else {
                WriteGuard write(v, WriteGuard::OnFailure::DiscardUpdates);
                v.remove();
                write.commit();
            }
        } catch (const RowConflictError &e) {
            // Deleted or changed by another user: say so and show the list as it is now.
            DM->Notifica(e.message());
        }
    }
    reload();
    m_grid->setFocus();
    // Reports the answer, not the outcome: it is true even when a conflict refused the deletion.
    emit deletionAnswered(yes);
}
