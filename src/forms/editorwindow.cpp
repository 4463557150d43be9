#include "forms/editorwindow.h"

#include "store/archiveconnection.h"
#include "store/rowconflict.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "widgets/fieldbinding.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

EditorWindow::EditorWindow(TableView &view, QWidget *parent) : EditorWindow(parent)
{
    m_view = &view;
}

EditorWindow::EditorWindow(QWidget *parent) : FixedDialog(parent)
{
    m_buttons = new QWidget(this);
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), m_buttons);
    m_save = new QPushButton(QStringLiteral("&Salva (F10)"), m_buttons);
    m_cancel->setObjectName(QStringLiteral("BAnnulla"));
    m_save->setObjectName(QStringLiteral("BSalva"));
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
    return watch(new FieldBinding(*m_view, field, input));
}

FieldBinding *EditorWindow::bindValue(QWidget *input)
{
    return watch(new FieldBinding(input));
}

FieldBinding *EditorWindow::watch(FieldBinding *binding)
{
    connect(binding, &FieldBinding::userChanged, this, [this] { m_clean = false; });
    connect(binding, &FieldBinding::refused, this, [](const QString &message) {
        if (DM)
            DM->Notifica(message);
    });
    return binding;
}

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
    if (!m_view)
        return;
    WriteGuard write(*m_view);
    m_view->post();
    write.commit();
}

bool EditorWindow::saveRow()
{
    if (!validate())
        return false;
    beforePost();
    try {
        writeRow(); // an archive error leaves the window open with the row unsaved
    } catch (const RowConflictError &e) {
        // On a server archive another user is the normal cause, and the user is given
        // the way on; elsewhere the error reaches the general display as any other.
        const bool onServer = m_view ? m_view->transaction().database().isOnServer()
                                     : DM && DM->Database->isOnServer();
        if (!onServer)
            throw;
        resolveConflict(e);
        return false;
    }
    m_clean = true;
    return true;
}

void EditorWindow::resolveConflict(const RowConflictError &e)
{
    // Nothing of the refused write stays behind: the next save starts from what the
    // archive holds now, so the same conflict is never met twice. (A writer of a value
    // has taken its write back itself.)
    if (m_view) {
        try {
            m_view->transaction().rollback();
        } catch (const DbError &) {
        }
    }
    if (!DM)
        return;
    const bool stored = m_view ? m_view->state() == TableView::State::Edit : valueId() != 0;
    const QString table = m_view ? m_view->config().table : valueTable();
    if (e.kind() == RowConflictError::Kind::Changed && stored) {
        if (!DM->Conferma(e.message() + QLatin1Char('\n') + RowConflict::reloadQuestion(table)))
            return; // what the user typed stays, to be copied or left with "Annulla"
        if (m_view ? m_view->reloadCurrent() : reloadValue()) {
            m_clean = true;
            return;
        }
        DM->Notifica(RowConflict::text(table, RowConflictError::Kind::Gone,
                                       m_view ? m_view->config().columns : QStringList(), {}));
    } else {
        DM->Notifica(e.message());
    }
    if (e.kind() == RowConflictError::Kind::Gone || stored) {
        m_clean = true;
        discardAndClose(QDialog::Rejected);
    }
}

bool EditorWindow::save()
{
    if (m_closing || !saveRow())
        return false;
    discardAndClose(QDialog::Accepted);
    return true;
}

void EditorWindow::BAnnullaClick()
{
    m_clean = true;
    discardAndClose(QDialog::Rejected);
}

bool EditorWindow::mayClose(int &result)
{
    result = QDialog::Rejected;
    if (m_clean || !DM)
        return true;
    switch (DM->askSaveBeforeClose()) {
    case UserDialogs::CloseAnswer::Annulla:
        return false;
    case UserDialogs::CloseAnswer::Si:
        if (!saveRow())
            return false;
        result = QDialog::Accepted;
        return true;
    case UserDialogs::CloseAnswer::No:
        return true;
    }
    return true;
}

void EditorWindow::discardAndClose(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_view)
        m_view->discardUpdates();
    QDialog::done(result);
    m_closing = false;
}

void EditorWindow::reject()
{
    if (m_closing)
        return;
    int result = QDialog::Rejected;
    if (mayClose(result))
        discardAndClose(result);
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isVisible()) {
        event->accept();
        return;
    }
    // Refused until the answer is known: an archive error escaping the save must
    // leave the window open, not let the close go through.
    event->ignore();
    int result = QDialog::Rejected;
    if (mayClose(result)) {
        discardAndClose(result);
        event->accept();
    }
}

namespace {

bool isPlainEnter(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The list in which the box's completer offers its matches; none for a completion
// made in place.
QAbstractItemView *matchList(const QComboBox &box)
{
    QCompleter *completer = box.completer();
    if (!completer || completer->completionMode() == QCompleter::InlineCompletion)
        return nullptr;
    return completer->popup();
}

} // namespace

void EditorWindow::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEnter(event)) {
        // Only keys the focused input left alone get here, so a multi-line box keeps
        // its new lines. On a button too Enter only moves on: a second Enter after
        // the last box must not cancel what was typed.
        focusNextChild();
        event->accept();
        return;
    }
    FixedDialog::keyPressEvent(event);
}

void EditorWindow::putButtonsLastInTabOrder()
{
    // The buttons are made before the window's own inputs, which would put them
    // first in the Tab order.
    QWidget *last = nullptr;
    QWidget *w = this;
    while ((w = w->nextInFocusChain()) != this) {
        if (w != m_cancel && w != m_save && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    }
    if (!last)
        return;
    setTabOrder(last, m_cancel);
    setTabOrder(m_cancel, m_save);
}

void EditorWindow::watchEditableCombos()
{
    const QList<QComboBox *> boxes = findChildren<QComboBox *>();
    for (QComboBox *box : boxes) {
        if (!box->isEditable())
            continue;
        m_editableCombos << box;
        // The box hands its keys to its line edit directly, past any filter of the
        // line edit, and the line edit may have the focus itself: both are watched.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        if (QAbstractItemView *list = matchList(*box))
            list->installEventFilter(this);
    }
}

bool EditorWindow::comboEnter(QObject *watched, const QKeyEvent *event)
{
    if (!isPlainEnter(event))
        return false;
    for (const QPointer<QComboBox> &box : std::as_const(m_editableCombos)) {
        if (!box)
            continue;
        QAbstractItemView *list = matchList(*box);
        if (list && watched == list) {
            if (list->currentIndex().isValid())
                return false; // a match is chosen: the list puts it in the box
        } else if (watched != box && watched != box->lineEdit()) {
            continue;
        }
        if (list)
            list->hide();
        focusNextChild();
        return true;
    }
    return false;
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && comboEnter(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return FixedDialog::eventFilter(watched, event);
}

void EditorWindow::showEvent(QShowEvent *event)
{
    if (!m_tabOrderSet) {
        m_tabOrderSet = true;
        putButtonsLastInTabOrder();
        watchEditableCombos();
    }
    FixedDialog::showEvent(event);
    if (m_initialFocus)
        m_initialFocus->setFocus(Qt::OtherFocusReason);
}
