#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <utility>

class QAbstractItemView;
class QLabel;
class QPushButton;

// The register's line for closed periods and the history: the closing date as the
// archive holds it, and the buttons "S&torico" (also Ctrl+H on the grid), "Movimenti
// e&liminati" and "&Chiusura periodo". It asks the register only for what it shows
// through hooks, and has it refresh after a restore or a new closing date.
class ClosedPeriodBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClosedPeriodBar)
public:
    struct Hooks
    {
        std::function<qint64()> currentEntryId;               // -1: no row
        std::function<std::pair<QDate, QDate>()> shownPeriod; // of the rows shown
        std::function<void()> refresh;
        // Runs a window opened from here the way the register runs its own.
        std::function<void(const std::function<void()> &)> runOver;
    };

    ClosedPeriodBar(QAbstractItemView *grid, Hooks hooks, QWidget *parent = nullptr);

    // Reads the closing date again and shows it.
    void showClosing();
    // A button of the register's own, put before the history's buttons.
    void addButton(QPushButton *button);

public slots:
    void BStoricoClick();
    void BEliminatiClick();
    void BChiusuraClick();

protected:
    // Back in the register, the closing date is read again: another program may
    // have moved it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const std::function<void()> &work);

    Hooks m_hooks;
    QLabel *m_closing;
    QPushButton *m_BStorico;
    QPushButton *m_BEliminati;
    QPushButton *m_BChiusura;
};
