#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// A date entry in "dd/MM/yyyy" that can also be empty (no date entered), with a
// calendar that opens on F4 or Alt+Down.
class DateBox final : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // An invalid QDate when the box is empty or holds no real date.
    QDate date() const;
    void setDate(const QDate &date);
    bool hasDate() const { return date().isValid(); }

signals:
    // A complete date was typed or picked, or the box was emptied.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCalendar();
    void onTextEdited();

    QDate m_last;
};
