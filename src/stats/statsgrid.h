#pragma once

#include <QTableView>
#include <QVector>

class QLineEdit;

// A read-only grid over a row set of the statistics: whole-row selection, column
// lines only, bold underlined titles, the vertical scroll bar always shown, and the
// columns fitted to the grid's width in the proportions of their design widths. No
// amount is ever cut: a column of amounts is at least as wide as its widest amount
// (the model names the texts that bound it, see WidestTextsRole), a column of names
// at least its design width; the columns share what is left in proportion, and where
// even that does not fit the grid scrolls sideways.
// Ctrl+F opens a find box at the foot of the grid that finds the next row containing
// its text in any column (Enter: the next one; Escape: back to the grid), as the
// data grids of the other windows do.
class StatsGrid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsGrid)
public:
    // The model's horizontal header data in this role: for a column of amounts, the
    // texts of its extreme values (a QStringList); none for other columns.
    static constexpr int WidestTextsRole = Qt::UserRole + 1;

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
    // The least width column `c` may have: that of its widest amount, or for a column
    // of names its design width.
    int neededWidth(int c) const;
    void placeFindBox();
    void closeFindBox();

    QVector<int> m_widths;
    QLineEdit *m_findBox = nullptr;
};
