/*
 * Builds a one-line text editor over the view's current row and saves it by one of two routes: the
 * base class's when no writer is set, otherwise the writer given to setWriter. The constructor
 * takes the row's ID and starting text, so the view must already stand on that row in insert or
 * edit state.
 */
#include "forms/texteditorwindow.h"

#include "store/dberror.h"
#include "store/tableview.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextEditorWindow::TextEditorWindow(TableView &view, Config config, QWidget *parent)
    : EditorWindow(view, parent), m_cfg(std::move(config))
{
    m_label = new QLabel(m_cfg.label, this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(m_cfg.boxName);
    m_box->setMaxLength(m_cfg.maxLength);
    m_box->setMinimumWidth(380);
    m_label->setBuddy(m_box);
    m_id = view.value(QStringLiteral("ID")).toInt();
    if (view.state() == TableView::State::Edit)
        m_asRead = view.value(m_cfg.field).toString();
    bind(m_box, m_cfg.field);
    setInitialFocus(m_box);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_box);
    layout->addSpacing(14);
    layout->addWidget(buttonsRow());
}

bool TextEditorWindow::validate()
{
    return requireText(m_box, m_cfg.emptyMessage);
}

void TextEditorWindow::setWriter(Write write, Load load)
{
    m_write = std::move(write);
    m_load = std::move(load);
}

void TextEditorWindow::writeRow()
{
    if (!m_write) {
        EditorWindow::writeRow();
        return;
    }
    try {
        m_write(m_id, m_box->text(), m_asRead);
        m_saved = true;
    } catch (const RowConflictError &) {
        // The next save starts from what the archive holds now, as the view's would.
        if (m_load)
            m_asRead = m_load(m_id);
        // Rethrown so that the caller learns the save failed; this attempt neither sets m_saved
        // nor reaches cancel(), and the typed text stays in the box.
        throw;
    }
    view().cancel(); // the row is stored: the list reads it again, and finds it by its ID
}
