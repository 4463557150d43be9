/*
 * Builds a single-field editor from a Config: a caption, a length-limited text box bound to the
 * configured field, and the base window's button row below them.
 */
#include "forms/texteditorwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextEditorWindow::TextEditorWindow(TableView &view, Config config, QWidget *parent)
    : EditorWindow(view, parent), m_cfg(std::move(config))
{
    // Everything from here on reads m_cfg, because config has already been moved from.
    m_label = new QLabel(m_cfg.label, this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(m_cfg.boxName);
    m_box->setMaxLength(m_cfg.maxLength);
    m_box->setMinimumWidth(380);
    m_label->setBuddy(m_box);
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
