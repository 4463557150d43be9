/*
 * Checks that heading and footer cells laid over a table's columns keep to those columns and lose
 * no text. Each test builds its own shown window, sets texts, lets pending events run, and then
 * compares the cells with positions worked out from the grid's header. Both sides are measured in
 * window coordinates, because strip, footer and grid viewport each have their own origin.
 */
#include "widgets/columnstrip.h"
#include "widgets/gridfooter.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window with a grid of three fixed columns and a strip above it, as the register
// lays out its headings.
struct Window
{
    QWidget window;
    QStandardItemModel model{2, 3};
    // Made without a parent; adding it to the layout hands it to the window, which deletes it.
    QTableView *grid = new QTableView;
    ColumnStrip *strip = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(17, 9, 5, 5);
        grid->setModel(&model);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->hide();
        for (int c = 0; c < 3; ++c) {
            grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            // Three columns of 80 take 240 of the 378 pixels between the side margins.
            grid->horizontalHeader()->resizeSection(c, 80);
        }
        strip = new ColumnStrip(grid, 2);
        layout->addWidget(strip);
        layout->addWidget(grid);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Only the left edge and width mean anything here. At the starting widths columns(1, 2) runs
    // from 80 to 240 in the viewport, so it is 160 wide, shifted by the viewport's place in the
    // window.
    QRect columns(int first, int last) const
    {
        QHeaderView *h = grid->horizontalHeader();
        const int left =
            grid->viewport()->mapTo(&window, QPoint(h->sectionViewportPosition(first), 0)).x();
        const int right =
            grid->viewport()
                ->mapTo(&window, QPoint(h->sectionViewportPosition(last) + h->sectionSize(last), 0))
                .x();
        return QRect(left, 0, right - left, 1);
    }
};

QRect onWindow(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

} // namespace

// Cells stand over their columns, follow them, and elide only what cannot fit, with
// the whole text in the tool tip.
TEST(ColumnStripTest, CellsFollowTheirColumnsAndElideOnlyWhatCannotFit)
{
    Window w;
    StripCell *single = w.strip->addCell(0, 0, 0, 2);
    StripCell *span = w.strip->addCell(1, 2, 1, 1, Qt::AlignLeft);
    const QString text = QStringLiteral("Riporti del periodo precedente :");
    single->setFullText(text);
    span->setFullText(QStringLiteral("SALDI"));
    QCoreApplication::processEvents();
    EXPECT_EQ(onWindow(single).left(), w.columns(0, 0).left());
    EXPECT_EQ(onWindow(single).width(), 80);
    EXPECT_EQ(onWindow(span).left(), w.columns(1, 2).left());
    EXPECT_EQ(onWindow(span).width(), 160);
    EXPECT_EQ(single->height(), w.strip->height());

    EXPECT_NE(single->text(), text);
    EXPECT_TRUE(single->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(single->toolTip(), text);
    EXPECT_EQ(single->fullText(), text);
    EXPECT_LE(single->fontMetrics().horizontalAdvance(single->text()),
              single->contentsRect().width());

    // Widening column 0 pushes columns 1 and 2 to the right, so the expected position below is
    // computed afresh.
    w.grid->horizontalHeader()->resizeSection(0, single->neededWidth());
    QCoreApplication::processEvents();
    EXPECT_EQ(single->text(), text);
    EXPECT_TRUE(single->toolTip().isEmpty());
    EXPECT_LE(single->fontMetrics().horizontalAdvance(text), single->contentsRect().width());
    EXPECT_EQ(onWindow(span).left(), w.columns(1, 2).left()); // moved with its columns
}

// The grid footer is a strip of one cell per column: its texts read back whole.
TEST(ColumnStripTest, GridFooterKeepsWholeTexts)
{
    Window w;
    // Declared after the window, so it is destroyed while the grid and window it was given still
    // exist.
    GridFooter footer(w.grid, &w.window);
    // Placed by hand, outside the layout: 17 repeats the layout's left margin, and 300 is more
    // than the columns' 240.
    footer.setGeometry(17, 250, 300, footer.height());
    footer.show();
    const QString long_ = QStringLiteral("Numero di scadenze: 1234567");
    footer.setText(1, long_);
    footer.setText(2, QStringLiteral("€ 1,00"));
    QCoreApplication::processEvents();
    EXPECT_EQ(footer.text(1), long_);
    EXPECT_EQ(footer.text(2), QStringLiteral("€ 1,00"));
    EXPECT_EQ(footer.cells()[1].label->toolTip(), long_);
    EXPECT_TRUE(footer.cells()[2].label->toolTip().isEmpty());
    // The grid has columns 0 to 2; asking for one beyond them gives an empty text.
    EXPECT_EQ(footer.text(7), QString());
}
