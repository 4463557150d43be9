#pragma once

#include <QTableView>
#include <QVector>

class QLineEdit;

// A read-only grid over a row set of the statistics: whole-row selection, column
// lines only, bold underlined titles, the vertical scroll bar always shown, and the
// columns fitted to the grid's width in the proportions of their design widths.
// Ctrl+F opens a find box at the foot of the grid that finds the next row containing
// its text in any column (Enter: the next one; Escape: back to the grid), as the
// data grids of the other windows do.
class StatsGrid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsGrid)
public:
    StatsGrid(QAbstractItemModel *model, QVector<int> designWidths, QWidget *parent = nullptr);

    // Makes current the first row from the current one (or from the one after it)
    // whose shown text contains `text`, ignoring case, going round at the end.
    bool find(const QString &text, bool fromNext);
    void openFindBox();
    QLineEdit *findBox() const { return m_findBox; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void placeFindBox();
    void closeFindBox();

    QVector<int> m_widths;
    QLineEdit *m_findBox = nullptr;
};
