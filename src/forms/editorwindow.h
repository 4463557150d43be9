#pragma once

#include "forms/fixeddialog.h"

#include <QPointer>

class FieldBinding;
class QComboBox;
class QPushButton;
class RowConflictError;
class TableView;

// The editor window pattern: a modal window that edits the current row of a view,
// put into insert or edit state by the caller. A clean flag follows the user's
// changes; "&Salva (F10)" / F10 checks the required inputs, posts, applies and
// commits; "&Annulla" leaves without asking; Escape and the close box ask
// "Salvare prima di uscire?" when something changed. Closing always discards what
// was not saved. Enter moves on as Tab does, at once from an editable combo box too
// (multi-line boxes keep it). Windows
// state only their inputs and their checks.
class EditorWindow : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorWindow)
public:
    EditorWindow(TableView &view, QWidget *parent = nullptr);
    explicit EditorWindow(QWidget *parent);

    // The view of an editor of a row; only for those.
    TableView &view() const { return *m_view; }
    // The ID of the value saved, once it was (an editor of a value); invalid otherwise.
    virtual QVariant savedId() const { return {}; }
    bool isClean() const { return m_clean; }
    void setClean(bool clean) { m_clean = clean; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // True when the row was saved and the window closed (with Accepted).
    bool save();
    void BAnnullaClick();
    void reject() override;

protected:
    // Ties an input to a field of the view; a user change clears the clean flag.
    FieldBinding *bind(QWidget *input, const QString &field);
    // Ties an input to a value of its own (an editor of a value).
    FieldBinding *bindValue(QWidget *input);
    // The input that has the focus whenever the window shows.
    void setInitialFocus(QWidget *input) { m_initialFocus = input; }
    // The checks of the window, in order; the first that fails shows its message
    // (see requireText) and returns false.
    virtual bool validate() = 0;
    // Last changes to the row before it is posted.
    virtual void beforePost() {}
    // Writes the row: post, apply held-back changes, commit the view's transaction.
    // An editor of a value writes it through its writer here.
    virtual void writeRow();
    // An editor of a value: the table it writes (for the conflict's question), the
    // stored value's ID (0 for a new one), and reading the value again as the archive
    // holds it now (false when it is gone).
    virtual QString valueTable() const { return {}; }
    virtual int valueId() const { return 0; }
    virtual bool reloadValue() { return false; }
    // Shows the message and gives the input the focus when it holds no text.
    bool requireText(QWidget *input, const QString &message);
    // The buttons row ("&Annulla", "&Salva (F10)"), for the window's layout.
    QWidget *buttonsRow() const { return m_buttons; }
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A user's change clears the clean flag; a refused text is told to the user.
    FieldBinding *watch(FieldBinding *binding);
    // Checks and writes; an archive error escapes with the flag unchanged.
    bool saveRow();
    // Another user changed or deleted the row since it was read: the write is rolled
    // back; a changed row can be reloaded as the other saved it, a deleted one closes
    // the window.
    void resolveConflict(const RowConflictError &e);
    // Asks when something changed; false keeps the window open. `result` tells
    // whether the answer saved the row.
    bool mayClose(int &result);
    void discardAndClose(int result);
    void putButtonsLastInTabOrder();
    // Enter in an editable combo box moves on at once, before the box, its inline
    // completion or its list of matches can spend it; a match picked in the list is
    // put in the box and the focus stays.
    void watchEditableCombos();
    bool comboEnter(QObject *watched, const QKeyEvent *event);

    TableView *m_view = nullptr;
    bool m_clean = true;
    bool m_closing = false;
    bool m_tabOrderSet = false;
    QPointer<QWidget> m_initialFocus;
    QList<QPointer<QComboBox>> m_editableCombos;
    QWidget *m_buttons;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
