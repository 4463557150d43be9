/*
 * Takes the edit of one TableView row from its bound inputs to a saved or discarded end. User
 * changes seen through bind() clear m_clean, which mayClose() reads to decide whether to ask about
 * saving. Saving runs validate(), beforePost() and writeRow() in that order, and closing ends in
 * discardAndClose(), which drops what is still pending.
 */
#include "registries/editorwindow.h"

#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "widgets/fieldbinding.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

EditorWindow::EditorWindow(TableView &view, QWidget *parent) : QDialog(parent), m_view(view)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_buttons = new QWidget(this);
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), m_buttons);
    m_save = new QPushButton(QStringLiteral("&Salva (F10)"), m_buttons);
    // QDialog makes its push buttons auto-default, so without this Enter in a line edit would
    // press one of them.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &EditorWindow::save);
    connect(m_cancel, &QPushButton::clicked, this, &EditorWindow::BAnnullaClick);

    auto *salva = new QAction(QStringLiteral("Salva"), this);
    salva->setShortcut(Qt::Key_F10);
    salva->setShortcutContext(Qt::WindowShortcut);
    connect(salva, &QAction::triggered, this, &EditorWindow::save);
    addAction(salva);
}

FieldBinding *EditorWindow::bind(QWidget *input, const QString &field)
{
    auto *b = new FieldBinding(m_view, field, input);
    connect(b, &FieldBinding::userChanged, this, [this] { m_clean = false; });
    return b;
}

// Reads the text according to the input's type; when it is empty, notifies the message and moves
// the focus there. A single space passes, while a widget of any other type counts as empty.
bool EditorWindow::requireText(QWidget *input, const QString &message)
{
    QString text;
    if (auto *e = qobject_cast<QLineEdit *>(input))
        text = e->text();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(input))
        text = p->toPlainText();
    else if (auto *c = qobject_cast<QComboBox *>(input))
        text = c->currentText();
    if (!text.isEmpty())
        return true;
    if (DM)
        DM->Notifica(message);
    input->setFocus();
    return false;
}

void EditorWindow::writeRow()
{
    m_view.post();
    m_view.applyUpdates();
    m_view.transaction().commit();
}

bool EditorWindow::save()
{
    if (!validate())
        return false;
    beforePost();
    writeRow(); // an archive error leaves the window open with the row unsaved
    m_clean = true;
    discardAndClose();
    return true;
}

void EditorWindow::BAnnullaClick()
{
    m_clean = true;
    discardAndClose();
}

bool EditorWindow::mayClose()
{
    if (m_clean || !DM)
        return true;
    switch (DM->ChiediSalvataggio()) {
    case UserDialogs::CloseAnswer::Annulla:
        return false;
    case UserDialogs::CloseAnswer::Si:
        // A failed validate() short-circuits to false and keeps the window open; otherwise the
        // comma list runs the same steps as save().
        return validate() && (beforePost(), writeRow(), m_clean = true, true);
    case UserDialogs::CloseAnswer::No:
        // m_clean stays false here; the caller's discardAndClose() drops the edits.
        return true;
    }
    return true;
}

// Ends in QDialog::reject() even after a successful save, so the dialog result does not tell the
// two apart. m_closing stops reject() and closeEvent() from re-entering while this runs.
void EditorWindow::discardAndClose()
{
    if (m_closing)
        return;
    m_closing = true;
    m_view.discardUpdates();
    QDialog::reject();
    m_closing = false;
}

void EditorWindow::reject()
{
    if (m_closing)
        return;
    if (mayClose())
        discardAndClose();
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isVisible()) {
        event->accept();
        return;
    }
    if (mayClose()) {
        event->accept();
        discardAndClose();
    } else {
        event->ignore();
    }
}
