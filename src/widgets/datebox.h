#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;

// A date entry in "dd/MM/yyyy" that can also be empty (no date entered), with a
// calendar that drops down from the arrow button at its right end, or on F4 or
// Alt+Down. Only a whole date is a date: a box with any digit missing holds none.
class DateBox final : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // An invalid QDate when the box is empty or holds no real date.
    QDate date() const;
    void setDate(const QDate &date);
    bool hasDate() const { return date().isValid(); }
    // The arrow button that drops the calendar down.
    QAction *calendarAction() const { return m_calendar; }

signals:
    // The box's date changed: a complete date was typed or picked, or the box holds
    // none any more (emptied, or a digit deleted or not yet typed); an invalid date
    // then.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCalendar();
    void onTextEdited();

    QDate m_last;
    QAction *m_calendar;
};
