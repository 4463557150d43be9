#include "widgets/datebox.h"

#include "formats/formats.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    // Room for a whole date in any layout, however tight.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    setMaximumWidth(qMax(110, minimumWidth()));
    connect(this, &QLineEdit::textEdited, this, &DateBox::onTextEdited);
}

QDate DateBox::date() const
{
    return Formats::parseDate(text());
}

void DateBox::setDate(const QDate &date)
{
    m_last = date;
    setText(date.isValid() ? Formats::date(date) : QString());
}

void DateBox::onTextEdited()
{
    const QDate d = date();
    const bool empty = text().remove(QLatin1Char('/')).trimmed().isEmpty();
    if (d.isValid() ? d != m_last : (empty && m_last.isValid())) {
        m_last = d;
        emit dateChanged(d);
    }
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateBox::showCalendar()
{
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *cal = new QCalendarWidget(popup);
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    if (date().isValid())
        cal->setSelectedDate(date());
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cal);
    const auto pick = [this, popup](const QDate &d) {
        setDate(d);
        m_last = QDate();
        onTextEdited();
        popup->close();
    };
    // A click picks a day; so does Enter after moving with the arrows.
    connect(cal, &QCalendarWidget::clicked, this, pick);
    connect(cal, &QCalendarWidget::activated, this, pick);
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    cal->setFocus(Qt::PopupFocusReason);
}
