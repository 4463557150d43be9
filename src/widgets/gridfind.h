#pragma once

#include <QObject>

class QLineEdit;
class QTableView;

// The find of every grid: Ctrl+F opens a small box at the foot of the grid; typing
// goes to the first row, from the current one on, whose shown text contains what was
// typed in any column, ignoring case; Enter and F3 go to the next such row, round at
// the end; Escape closes the box and gives the grid the focus back. A text no row
// holds turns the box's text red.
class GridFind final : public QObject
{
    Q_OBJECT
public:
    explicit GridFind(QTableView &grid);

    // Makes current the first row from the current one (or from the one after it)
    // whose shown text contains `text`; false when none does.
    bool find(const QString &text, bool fromNext);
    void open();
    // Finds the box's text again from the row after the current one.
    void findNext();
    QLineEdit *box() const { return m_box; }

signals:
    void rowFound(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void close();
    void showResult(bool found);

    QTableView &m_grid;
    QLineEdit *m_box = nullptr;
};
