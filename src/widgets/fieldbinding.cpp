/*
 * Carries a value both ways between an input widget and either a field of the view's current row
 * or the binding's own m_value. load() goes from value to widget and store() from widget to value,
 * each choosing its path by the widget's class. Both set m_loading while they work, so that the
 * signals one causes do not start the other. A value refused with EncodingError sends store() back
 * through load(), which shows the held value again.
 */
#include "widgets/fieldbinding.h"

#include "formats/formats.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/win1252.h"
#include "widgets/datebox.h"
#include "widgets/singleline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A number as the amount boxes show it: "1234,5", no thousands separator.
QString amountText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // Two decimals are written, then needless zeros cut: 12 gives "12.00" and "12", 1234.5 gives
    // "1234.50" and "1234,5", while 0.05 stays whole as "0,05".
    QString s = QString::number(Formats::roundCents(v.toDouble()), 'f', 2);
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    else if (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

// The input is the QObject parent, so the binding is deleted with it. The view is kept as a plain
// pointer and must outlive the binding's use of it.
FieldBinding::FieldBinding(TableView &view, const QString &field, QWidget *input)
    : QObject(input), m_view(&view), m_field(field), m_input(input)
{
    watchInput();
    // An empty field name counts as a change to any field; names are compared without regard to
    // case.
    connect(&view, &TableView::fieldChanged, this, [this](const QString &f) {
        if (f.isEmpty() || f.compare(m_field, Qt::CaseInsensitive) == 0)
            load();
    });
    connect(&view, &TableView::currentRowChanged, this, &FieldBinding::load);
    connect(&view, &TableView::rowsReset, this, &FieldBinding::load);
    load();
}

FieldBinding::FieldBinding(QWidget *input) : QObject(input), m_input(input)
{
    watchInput();
}

void FieldBinding::setValue(const QVariant &value)
{
    // Emits no userChanged(): load() holds m_loading while it fills the input, so store() returns
    // at once.
    m_value = value;
    load();
}

void FieldBinding::watchInput()
{
    QWidget *input = m_input;
    // A DateBox is a QLineEdit too, so it is told apart here and reports through dateChanged,
    // which a day picked in the calendar also raises; textEdited comes from typing alone.
    if (auto *e = qobject_cast<QLineEdit *>(input)) {
        if (auto *d = qobject_cast<DateBox *>(input))
            connect(d, &DateBox::dateChanged, this, &FieldBinding::store);
        else
            connect(e, &QLineEdit::textEdited, this, &FieldBinding::store);
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(input)) {
        connect(p, &QPlainTextEdit::textChanged, this, &FieldBinding::store);
    } else if (auto *c = qobject_cast<QComboBox *>(input)) {
        connect(c, &QComboBox::currentTextChanged, this, &FieldBinding::store);
        if (c->isEditable())
            connect(c, &QComboBox::editTextChanged, this, &FieldBinding::store);
    } else if (auto *b = qobject_cast<QCheckBox *>(input)) {
        connect(b, &QCheckBox::toggled, this, &FieldBinding::store);
    }
}

void FieldBinding::setNumeric(bool numeric)
{
    if (m_numeric == numeric)
        return;
    m_numeric = numeric;
    // The input was filled when the binding was made, before it knew the field holds
    // an amount: it would show 150.5 with a point, which an amount box never takes.
    load();
}

QString FieldBinding::textOf(const QVariant &v) const
{
    if (m_numeric)
        return amountText(v);
    return v.isNull() ? QString() : v.toString();
}

void FieldBinding::load()
{
    // A fieldChanged raised by setValue() inside store() ends here. Without that, "12,50" would be
    // rewritten as "12,5" while the user is still typing.
    if (!m_input || m_loading)
        return;
    m_loading = true;
    // A view without a current row gives a null value, which empties the input.
    const QVariant v = !m_view                     ? m_value
                       : m_view->currentRow() >= 0 ? m_view->value(m_field)
                                                   : QVariant();
    if (auto *d = qobject_cast<DateBox *>(m_input)) {
        if (d->date() != v.toDate())
            d->setDate(v.toDate());
    } else if (auto *e = qobject_cast<QLineEdit *>(m_input)) {
        // Equal text is left alone, since setText() would move the cursor to the end.
        const QString t = textOf(v);
        if (e->text() != t)
            e->setText(t);
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_input)) {
        if (p->toPlainText() != textOf(v))
            p->setPlainText(textOf(v));
    } else if (auto *c = qobject_cast<QComboBox *>(m_input)) {
        const QString t = textOf(v);
        // findText() gives -1 for a text not in the list: an editable box still shows it through
        // setEditText(), a fixed one is left with no choice selected.
        const int i = c->findText(t);
        if (c->isEditable()) {
            if (i >= 0)
                c->setCurrentIndex(i);
            c->setEditText(t);
        } else {
            c->setCurrentIndex(i);
        }
    } else if (auto *b = qobject_cast<QCheckBox *>(m_input)) {
        b->setChecked(v.toInt() != 0);
    }
    m_loading = false;
}

bool FieldBinding::hasValidInput() const
{
    if (!m_numeric || !m_input)
        return true;
    QString text;
    if (auto *e = qobject_cast<QLineEdit *>(m_input))
        text = e->text();
    else if (auto *c = qobject_cast<QComboBox *>(m_input))
        text = c->currentText();
    // An empty box is valid because store() turns it into NULL, not 0.
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    Formats::parseAmount(text, &ok);
    return ok;
}

void FieldBinding::store()
{
    // Nothing is stored while load() fills the input, nor when the view is closed or has no
    // current row to write to.
    if (m_loading || !m_input || (m_view && (!m_view->isOpen() || m_view->currentRow() < 0)))
        return;
    // A single-line box's text is stored without control characters, whichever of
    // the box's handlers runs first (widgets/singleline.h).
    QLineEdit *line = qobject_cast<QLineEdit *>(m_input);
    // lineEdit() is null for a combo box that is not editable, which skips the cleaning.
    if (auto *c = qobject_cast<QComboBox *>(m_input))
        line = c->lineEdit();
    if (line && !qobject_cast<DateBox *>(line)) {
        // Cleaning may change the text and so signal again; the flag keeps that from re-entering
        // store().
        m_loading = true;
        SingleLine::keepClean(*line);
        m_loading = false;
    }
    QVariant v;
    if (auto *d = qobject_cast<DateBox *>(m_input)) {
        v = d->date().isValid() ? QVariant(d->date()) : QVariant();
    } else if (auto *e = qobject_cast<QLineEdit *>(m_input)) {
        v = e->text();
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_input)) {
        v = p->toPlainText();
    } else if (auto *c = qobject_cast<QComboBox *>(m_input)) {
        v = c->currentText();
    } else if (auto *b = qobject_cast<QCheckBox *>(m_input)) {
        v = b->isChecked() ? 1 : 0;
    }
    // "12,5" is stored as 12.5, blanks as NULL, and a text that does not parse as 0, which
    // hasValidInput() reports.
    if (m_numeric) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        const double x = Formats::parseAmount(t, &ok);
        v = t.isEmpty() ? QVariant() : QVariant(ok ? x : 0.0);
    }
    m_loading = true;
    try {
        if (m_view) {
            m_view->setValue(m_field, v);
        } else {
            // encode() is called for its exception alone and its result dropped. It runs before
            // the assignment, so a refused text leaves m_value as it was.
            if (v.typeId() == QMetaType::QString)
                Win1252::encode(v.toString()); // refused as the view refuses it
            m_value = v;
        }
    } catch (const EncodingError &e) {
        // Cleared before load(), which would otherwise return without restoring the input.
        m_loading = false;
        load(); // the input goes back to what the row holds
        emit refused(e.message());
        return;
    }
    // Cleared before the signal, so that a handler may call load() or setValue() with effect.
    m_loading = false;
    emit userChanged();
}
