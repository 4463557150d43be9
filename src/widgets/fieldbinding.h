#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TableView;
class QWidget;

// Ties one input to one field of a table view's current row: what the user types
// goes into the row at once, and a value written into the row by anyone else
// (another window, a cancel) shows in the input. Supports QLineEdit,
// QPlainTextEdit, QComboBox (its text), DateBox and QCheckBox.
class FieldBinding final : public QObject
{
    Q_OBJECT
public:
    FieldBinding(TableView &view, const QString &field, QWidget *input);

    QString field() const { return m_field; }
    QWidget *input() const { return m_input; }
    // Shows the field's value of the current row in the input.
    void load();

    // An amount field: the row holds a number (an empty box stores NULL), shown with
    // the decimal comma the amount boxes accept.
    void setNumeric(bool numeric);
    // False while an amount box holds a text that is no number: the row then holds 0,
    // so an editor's save check should refuse it rather than store that 0.
    bool hasValidInput() const;

signals:
    // The user changed the input (not the program): editors clear their clean flag.
    void userChanged();

private:
    void store();
    QString textOf(const QVariant &v) const;

    TableView &m_view;
    QString m_field;
    QPointer<QWidget> m_input;
    bool m_loading = false;
    bool m_numeric = false;
};
