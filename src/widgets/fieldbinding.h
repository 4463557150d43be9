#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class TableView;
class QWidget;

// Ties one input to one field of a table view's current row: what the user types
// goes into the row at once, and a value written into the row by anyone else
// (another window, a cancel) shows in the input. Supports QLineEdit,
// QPlainTextEdit, QComboBox (its text), DateBox and QCheckBox.
//
// Made without a view, it ties the input to a value of its own instead, for an
// editor that edits a value (a DueDate, a Contact): setValue() shows it, value()
// gives what the user typed, with the same checks on typing (no control characters,
// no character the archive cannot hold).
class FieldBinding final : public QObject
{
    Q_OBJECT
public:
    FieldBinding(TableView &view, const QString &field, QWidget *input);
    explicit FieldBinding(QWidget *input);

    QString field() const { return m_field; }
    QWidget *input() const { return m_input; }
    // Shows the field's value of the current row in the input.
    void load();
    // Without a view: the value shown, and what the user made of it (a text, a date,
    // 1 or 0 for a check box; NULL for an empty date).
    void setValue(const QVariant &value);
    QVariant value() const { return m_value; }

    // An amount field: the row holds a number (an empty box stores NULL), shown with
    // the decimal comma the amount boxes accept.
    void setNumeric(bool numeric);
    // False while an amount box holds a text that is no number: the row then holds 0,
    // so an editor's save check should refuse it rather than store that 0.
    bool hasValidInput() const;

signals:
    // The user changed the input (not the program): editors clear their clean flag.
    void userChanged();
    // What the user typed was refused (a character the archive cannot hold) and the
    // input shows the value again; the message says why, for the window to show.
    void refused(const QString &message);

private:
    void watchInput();
    void store();
    QString textOf(const QVariant &v) const;

    TableView *m_view = nullptr;
    QVariant m_value;
    QString m_field;
    QPointer<QWidget> m_input;
    bool m_loading = false;
    bool m_numeric = false;
};
