#pragma once

#include <QLabel>
#include <QVector>
#include <QWidget>

class QTableView;

// One text of a ColumnStrip. It keeps its whole text; what it shows is elided, with
// the whole text as its tool tip, only when the strip cannot give it the room.
class StripCell final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // The width that shows the whole text: for a wrapped text its longest word.
    int neededWidth();
    // Elides the text when it does not fit the cell's present width.
    void fitText();

private:
    QString m_full;
};

// A strip of texts placed under the columns of a grid (headings over it, footers,
// openings and totals under it): each cell spans one or more columns and lines and
// follows its columns when they move or change width. The strip may lie anywhere in
// the grid's window; cells are placed by the grid's columns on screen.
class ColumnStrip : public QWidget
{
    Q_OBJECT
public:
    // A strip of `lines` lines, each `lineHeight` high (0: the font's height plus
    // a margin).
    explicit ColumnStrip(QTableView *grid, int lines = 1, QWidget *parent = nullptr,
                         int lineHeight = 0);

    struct Cell
    {
        StripCell *label;
        int first; // the first and last grid column it spans
        int last;
        int line; // its first line, and how many lines it covers
        int lines;
    };

    StripCell *addCell(int first, int last, int line = 0, int lines = 1,
                       Qt::Alignment alignment = Qt::AlignRight,
                       const QString &styleSheet = QString());
    const QVector<Cell> &cells() const { return m_cells; }
    // Makes cell `index` span the grid columns first..last from now on.
    void setSpan(int index, int first, int last);
    QTableView *grid() const { return m_grid; }

public slots:
    // Places every cell under its columns again.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid;
    // Kept, not asked of the grid in eventFilter(): the viewport's events come also
    // while the grid is being destroyed, when it is no longer a QTableView.
    QWidget *m_viewport;
    int m_lines;
    QVector<Cell> m_cells;
    bool m_relayoutQueued = false;
};
