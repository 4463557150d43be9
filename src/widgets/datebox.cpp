#include "widgets/datebox.h"

#include "formats/formats.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

constexpr int kArrowSize = 12;

// The same arrow a combo box shows, so the box reads as one that drops down.
QIcon dropDownArrow(const QWidget &box)
{
    const qreal ratio = box.devicePixelRatioF();
    QPixmap picture(QSize(kArrowSize, kArrowSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QStyleOption option;
    option.initFrom(&box);
    option.rect = QRect(0, 0, kArrowSize, kArrowSize);
    box.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &box);
    return QIcon(picture);
}

} // namespace

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    m_calendar = addAction(dropDownArrow(*this), QLineEdit::TrailingPosition);
    m_calendar->setObjectName(QStringLiteral("calendarDropDown"));
    m_calendar->setToolTip(QStringLiteral("Calendario (F4)"));
    connect(m_calendar, &QAction::triggered, this, &DateBox::showCalendar);
    // Room for a whole date and the arrow in any layout, however tight.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12 +
                    kArrowSize + 12);
    setMaximumWidth(qMax(134, minimumWidth()));
    connect(this, &QLineEdit::textEdited, this, &DateBox::onTextEdited);
}

QDate DateBox::date() const
{
    // Every place of the mask must hold its digit: with the first digit of 29/02/2024
    // deleted the box shows " 9/02/2024", which is no date, not the 9th.
    static const QRegularExpression whole(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"));
    const QString shown = displayText();
    return whole.match(shown).hasMatch() ? Formats::parseDate(shown) : QDate();
}

void DateBox::setDate(const QDate &date)
{
    m_last = date;
    setText(date.isValid() ? Formats::date(date) : QString());
}

void DateBox::onTextEdited()
{
    // A half-typed date is no date: the row loses the old one, and the editor knows
    // the box was changed.
    const QDate d = date();
    if (d != m_last) {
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
