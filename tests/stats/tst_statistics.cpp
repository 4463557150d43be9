/*
 * Drives the statistics window through its widgets against a small archive of journal entries and
 * compares what it shows with sums worked out by hand. The fixture stores the entries first and
 * builds the window afterwards, so the first filling already includes them; a test that needs more
 * entries inserts them before calling open(). The tests then read the figures back where a user
 * would see them: in the two grids' models, in the chart's series and in the report behind the
 * print button. Counters kept by the window and its figures show which tables were refilled and
 * how often the values were read. Some tests also depend on real sizes, focus and modal loops, so
 * the window is shown and the event loop is given time.
 */
#include "reports/reportpreview.h"
#include "stats/statschart.h"
#include "stats/statsgrid.h"
#include "stats/tfstatistiche.h"
#include "stats/vtstatsmodel.h"
#include "store/tdm.h"
#include "support/archivefixture.h"

#include "statscore/journalentries.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QDir>
#include <QHeaderView>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Stats;

namespace {

// One constant serves for storing and for looking up the counterpart, so the two spellings cannot
// drift apart.
const QString kAquila = QStringLiteral("L'Aquila S.p.A.");

// Reads the text a cell displays and not its stored value, so the expected strings pin the format
// too: "€ 1.234,56" has a dot for thousands and a comma for decimals, and a negative amount has
// its minus before the euro sign.
QString shown(const QAbstractItemModel *m, int row, int column)
{
    return m->index(row, column).data(Qt::DisplayRole).toString();
}

// The row of the grid's model whose first column reads `text`, -1 when none does.
int rowOf(const QAbstractItemModel *m, const QString &text)
{
    // The comparison is exact, and the first match wins. An empty `text` is a valid search: it
    // finds the row whose description is empty.
    for (int r = 0; r < m->rowCount(); ++r)
        if (shown(m, r, 0) == text)
            return r;
    // This is also an answer the tests ask for: the grouping tests expect -1 for "Incassi" to
    // prove that the category rows have gone.
    return -1;
}

} // namespace

// Holds the archive's six entries and the one window under test. Months are rows 0 to 11 in the
// monthly table but columns 1 to 12 in the summary, where column 0 is the description and column
// 13 the total.
class StatisticsWindowTest : public ArchiveFixture
{
protected:
    // Entries 1 to 4 make up 2013, the year open() uses by default. By category, "Incassi" totals
    // 1234.56 + 200.00 = 1434.56. By counterpart, entries 1 and 4 name none and share a row:
    // 1234.56 + 40.00 = 1274.56. Changing an amount here changes the expected texts in several
    // tests.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        // Entry 6 is dated by the clock, so the test of the default year holds in whatever year it
        // runs.
        const int now = QDate::currentDate().year();
        insertEntries(*dm->TSTPNota,
                      {JournalEntry(1, QDate(2013, 1, 10)).cassaAvere(1234.56).gruppo("Incassi"),
                       JournalEntry(2, QDate(2013, 2, 28))
                           .bancaAvere(200.0)
                           .gruppo("Incassi")
                           .controparte(kAquila),
                       JournalEntry(3, QDate(2013, 3, 1))
                           .bancaDare(30.30)
                           .gruppo("Spese")
                           .controparte("Rossi"),
                       JournalEntry(4, QDate(2013, 6, 5)).fuoriCassa(40.0).gruppo("Rimborsi"),
                       JournalEntry(5, QDate(2014, 7, 1)).cassaDare(9.99).gruppo("Solo 2014"),
                       JournalEntry(6, QDate(now, 1, 1)).cassaAvere(77.0).gruppo("Oggi")});
    }
    // Undoes SetUp in reverse: the window goes before the base fixture takes down what the window
    // was opened on.
    void TearDown() override
    {
        window.reset();
        ArchiveFixture::TearDown();
    }

    // Builds and shows the window; year 0 stands for the current year. The reference stays good
    // until the next open() or TearDown, as either one destroys the window.
    TFStatistiche &open(int year = 2013)
    {
        window = std::make_unique<TFStatistiche>(nullptr, year);
        window->show();
        return *window;
    }
    // Both accessors ask the grid for its model on each call, so a test reads the current one
    // after a refill. They need open() first: before it, `window` is null.
    const QAbstractItemModel *statsModel() const { return window->statsGrid()->model(); }
    const QAbstractItemModel *summaryModel() const { return window->summaryGrid()->model(); }

    // The window is created without a parent, so this pointer alone owns it.
    std::unique_ptr<TFStatistiche> window;
};

TEST_F(StatisticsWindowTest, ShowsTheCurrentYearWhenNoneIsGiven)
{
    TFStatistiche &w = open(0);
    EXPECT_EQ(w.year(), QDate::currentDate().year());
    // Row 0 is January, and entry 6 is the only one the fixture dates in that month of the current
    // year.
    EXPECT_EQ(shown(statsModel(), 0, VTStatsModel::ColEntrateCassa), "€ 77,00");
    EXPECT_GE(rowOf(summaryModel(), "Oggi"), 0);
}

TEST_F(StatisticsWindowTest, WindowTabsAndGrids)
{
    TFStatistiche &w = open();
    EXPECT_EQ(w.windowTitle(), "Statistiche");
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.minimumSize(), QSize(500, 300));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::white));
    QTabWidget *tabs = w.tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Statistiche");
    EXPECT_EQ(tabs->tabText(1), "Grafico Statistiche");
    EXPECT_EQ(tabs->tabText(2), "Riepilogo");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(w.printButton()->text(), "&Stampa");
    EXPECT_TRUE(w.categoryButton()->isChecked());

    const QStringList titles = {"Mese",         "Fuori Cassa", "Entrate Cassa",
                                "Uscite Cassa", "Saldo Cassa", "Entrate Banca",
                                "Uscite Banca", "Saldo Banca", "Saldo"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(statsModel()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    // Fatal on failure, because the checks below index rows up to 5.
    ASSERT_EQ(statsModel()->rowCount(), 12);
    EXPECT_EQ(shown(statsModel(), 0, 0), "Gennaio");
    EXPECT_EQ(shown(statsModel(), 0, VTStatsModel::ColEntrateCassa), "€ 1.234,56");
    // March has one bank entry, 30.30 going out, so its balance is 0 - 30.30.
    EXPECT_EQ(shown(statsModel(), 2, VTStatsModel::ColSaldoBanca), "-€ 30,30");
    EXPECT_EQ(shown(statsModel(), 5, VTStatsModel::ColFuoriCassa), "€ 40,00");
    EXPECT_EQ(shown(statsModel(), 5, VTStatsModel::ColSaldo), "€ 0,00");
    // April has no entries at all; its row is there all the same, with zeros.
    EXPECT_EQ(shown(statsModel(), 3, VTStatsModel::ColSaldo), "€ 0,00");
    auto background = [&](int column) {
        return statsModel()->index(0, column).data(Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(background(VTStatsModel::ColSaldoCassa), QColor("#E1E1FF"));
    EXPECT_EQ(background(VTStatsModel::ColSaldoBanca), QColor("#E1E1FF"));
    EXPECT_EQ(background(VTStatsModel::ColSaldo), QColor("#FFFF71"));
    // A cell without a background of its own returns an empty variant, which converts to an
    // invalid colour.
    EXPECT_FALSE(background(VTStatsModel::ColEntrateCassa).isValid());

    // The summary: a row per category of any year, the months and the total.
    ASSERT_EQ(summaryModel()->columnCount(), 14);
    EXPECT_EQ(summaryModel()->headerData(0, Qt::Horizontal).toString(), "Descrizione");
    EXPECT_EQ(summaryModel()->headerData(12, Qt::Horizontal).toString(), "Dicembre");
    EXPECT_EQ(summaryModel()->headerData(13, Qt::Horizontal).toString(), "Totale");
    EXPECT_EQ(summaryModel()->index(0, 13).data(Qt::BackgroundRole).value<QColor>(),
              QColor("#E1E1FF"));
    const int incassi = rowOf(summaryModel(), "Incassi");
    ASSERT_GE(incassi, 0);
    EXPECT_EQ(shown(summaryModel(), incassi, 2), "€ 200,00");
    // January's 1234.56 in cash and February's 200.00 through the bank: a category's total joins
    // both kinds of money.
    EXPECT_EQ(shown(summaryModel(), incassi, 13), "€ 1.434,56");
    const int only2014 = rowOf(summaryModel(), "Solo 2014");
    ASSERT_GE(only2014, 0);
    EXPECT_EQ(shown(summaryModel(), only2014, 13), "€ 0,00");

    // Both grids are read-only and fit their columns to their width.
    for (StatsGrid *grid : {w.statsGrid(), w.summaryGrid()}) {
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
    }
    // Where the window has room for every heading, the columns fill the grid exactly
    // (the test's screen is 800 wide: narrower, the grid scrolls sideways).
    w.showNormal();
    // The window opens maximized, so it must be back to normal for this size to count. The wait
    // then lets the resize reach the grid before its columns are measured.
    w.setGeometry(0, 0, 1280, 760);
    QTest::qWait(50);
    int sum = 0;
    for (int c = 0; c < statsModel()->columnCount(); ++c)
        sum += w.statsGrid()->columnWidth(c);
    EXPECT_EQ(sum, w.statsGrid()->viewport()->width());
}

TEST_F(StatisticsWindowTest, YearChangeRefillsBothTables)
{
    TFStatistiche &w = open();
    // Opening accounts for the first filling of each table, so the 2 expected below means exactly
    // one refill for one step of the year.
    EXPECT_EQ(w.statsFillings(), 1);
    EXPECT_EQ(w.summaryFillings(), 1);
    QTest::keyClick(w.yearBox(), Qt::Key_Up);
    EXPECT_EQ(w.year(), 2014);
    EXPECT_EQ(w.statsFillings(), 2);
    EXPECT_EQ(w.summaryFillings(), 2);
    EXPECT_EQ(shown(statsModel(), 6, VTStatsModel::ColUsciteCassa), "€ 9,99");
    EXPECT_EQ(shown(statsModel(), 0, VTStatsModel::ColEntrateCassa), "€ 0,00");
    // Column 7 is July. The summary gives money going out as negative, while the monthly table
    // shows the same 9.99 unsigned in its own outgoing column.
    EXPECT_EQ(shown(summaryModel(), rowOf(summaryModel(), "Solo 2014"), 7), "-€ 9,99");
    EXPECT_EQ(shown(summaryModel(), rowOf(summaryModel(), "Incassi"), 13), "€ 0,00");
    // The chart follows the table.
    EXPECT_DOUBLE_EQ(w.chart()->series().at(2)->at(6).y(), 9.99);
    // Two years have been shown by now, yet the values were read a single time.
    EXPECT_EQ(w.figures().valueReads(), 1);
}

TEST_F(StatisticsWindowTest, GroupingSwitchRefillsOnlyTheSummary)
{
    TFStatistiche &w = open();
    w.tabs()->setCurrentIndex(2);
    QTest::mouseClick(w.counterpartButton(), Qt::LeftButton);
    ASSERT_TRUE(w.counterpartButton()->isChecked());
    EXPECT_EQ(w.grouping(), Grouping::Controparte);
    // The monthly table does not depend on the grouping, so its counter must stay where opening
    // left it.
    EXPECT_EQ(w.statsFillings(), 1);
    EXPECT_EQ(w.summaryFillings(), 2);
    const int aquila = rowOf(summaryModel(), kAquila);
    ASSERT_GE(aquila, 0);
    EXPECT_EQ(shown(summaryModel(), aquila, 2), "€ 200,00");
    EXPECT_EQ(rowOf(summaryModel(), "Incassi"), -1);
    // The entries without a counterpart are in the row with the empty description.
    EXPECT_EQ(shown(summaryModel(), rowOf(summaryModel(), QString()), 13), "€ 1.274,56");

    QTest::mouseClick(w.categoryButton(), Qt::LeftButton);
    EXPECT_GE(rowOf(summaryModel(), "Incassi"), 0);
    QTest::mouseClick(w.counterpartButton(), Qt::LeftButton);
    // One filling at opening and one for each of the three clicks.
    EXPECT_EQ(w.summaryFillings(), 4);
    EXPECT_EQ(w.figures().valueReads(), 2); // each column's values read once
}

// The grouping chosen holds across a year change: by counterpart, the new year's
// summary is by counterpart too.
TEST_F(StatisticsWindowTest, YearChangeKeepsTheSummaryByCounterpart)
{
    // Starts in 2014 and steps down, because the fixture's entries with a counterpart are all in
    // 2013: rows for them prove that the new year was really loaded.
    TFStatistiche &w = open(2014);
    w.tabs()->setCurrentIndex(2);
    QTest::mouseClick(w.counterpartButton(), Qt::LeftButton);
    ASSERT_EQ(w.grouping(), Grouping::Controparte);
    QTest::keyClick(w.yearBox(), Qt::Key_Down);
    ASSERT_EQ(w.year(), 2013);
    EXPECT_TRUE(w.counterpartButton()->isChecked());
    EXPECT_EQ(w.grouping(), Grouping::Controparte);
    EXPECT_EQ(rowOf(summaryModel(), "Incassi"), -1);
    const int aquila = rowOf(summaryModel(), kAquila);
    ASSERT_GE(aquila, 0);
    EXPECT_EQ(shown(summaryModel(), aquila, 2), "€ 200,00");
    // Column 3 is March, the month of the one entry for "Rossi".
    EXPECT_EQ(shown(summaryModel(), rowOf(summaryModel(), "Rossi"), 3), "-€ 30,30");
    EXPECT_EQ(shown(summaryModel(), rowOf(summaryModel(), QString()), 13), "€ 1.274,56");
}

TEST_F(StatisticsWindowTest, YearBoxIsSteppedNeverTyped)
{
    TFStatistiche &w = open();
    QSpinBox *box = w.yearBox();
    EXPECT_EQ(box->minimum(), 2000);
    EXPECT_EQ(box->maximum(), 2200);
    box->setFocus();
    // With the whole text selected, a single accepted key would replace or erase the year, so the
    // unchanged "2013" shows that typing, Backspace and Delete are all ignored.
    box->selectAll();
    QTest::keyClicks(box, "1999");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "2013");
    EXPECT_EQ(w.statsFillings(), 1);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), 2012);
    box->setValue(2200);
    // At the maximum a step up stays at 2200 and does not wrap round to 2000.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), 2200);
}

TEST_F(StatisticsWindowTest, EscapeClosesButFirstLeavesTheFindBox)
{
    TFStatistiche &w = open();
    w.tabs()->setCurrentIndex(2);
    StatsGrid *grid = w.summaryGrid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    // The pointer is checked before its visibility, which would otherwise be asked of a null box.
    ASSERT_TRUE(grid->findBox());
    ASSERT_TRUE(grid->findBox()->isVisible());
    // Part of a name in lower case is enough to move the current row to "Rimborsi".
    QTest::keyClicks(grid->findBox(), "rimbor");
    EXPECT_EQ(grid->currentIndex().row(), rowOf(summaryModel(), "Rimborsi"));
    QTest::keyClick(grid->findBox(), Qt::Key_Escape);
    EXPECT_FALSE(grid->findBox()->isVisible());
    EXPECT_TRUE(w.isVisible());
    // The same key now closes the window, since the find box is already hidden.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(StatisticsWindowTest, ChartSeries)
{
    TFStatistiche &w = open();
    StatsChart *chart = w.chart();
    const QStringList names = {"Fuori Cassa",   "Entrate Cassa", "Uscite Cassa",
                               "Entrate Banca", "Uscite Banca",  "Saldo"};
    // Fatal on failure: the loops below index both lists up to 5.
    ASSERT_EQ(chart->series().size(), 6);
    ASSERT_EQ(chart->chart()->series().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QLineSeries *s = chart->series()[i];
        EXPECT_EQ(s, chart->chart()->series()[i]);
        EXPECT_EQ(s->name(), names[i]);
        EXPECT_FALSE(s->pointsVisible());
        EXPECT_EQ(s->count(), 12);
    }
    // The first colour is only a filler that keeps the indexes in step with the series; the loop
    // starts at 1, so the colour of "Fuori Cassa" is not compared.
    const QColor colours[] = {QColor(),          QColor(0, 0x80, 0), QColor(0xFF, 0, 0),
                              QColor("#00FF40"), QColor("#FF4F4F"),  QColor(0, 0, 0x80)};
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(chart->series()[i]->pen().color(), colours[i]) << i;
    EXPECT_EQ(chart->series()[5]->pen().width(), 3);
    EXPECT_EQ(chart->monthAxis()->categories().first(), "Gennaio");
    EXPECT_EQ(chart->monthAxis()->categories().last(), "Dicembre");
    EXPECT_TRUE(chart->chart()->title().isEmpty());
    EXPECT_EQ(chart->chart()->backgroundBrush().color(), QColor(Qt::white));
    w.tabs()->setCurrentIndex(1);
    // The chart's tab has just come to the front, and its layout must run before the legend and
    // the plot area have the positions checked here.
    QApplication::processEvents();
    const QRectF legend = chart->chart()->legend()->geometry();
    EXPECT_EQ(legend.topLeft(), QPointF(15, 5));
    EXPECT_LT(legend.bottom(), chart->chart()->plotArea().top());
    // Saldo leaves the off-cash amount out.
    EXPECT_DOUBLE_EQ(chart->series()[0]->at(5).y(), 40.0);
    EXPECT_DOUBLE_EQ(chart->series()[5]->at(5).y(), 0.0);
    EXPECT_DOUBLE_EQ(chart->series()[5]->at(0).y(), 1234.56);
}

TEST_F(StatisticsWindowTest, PrintButtonPreviewsTheReportOfTheWindowsFigures)
{
    TFStatistiche &w = open();
    EXPECT_EQ(w.printButton()->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
    int previews = 0;
    size_t layouts = 0;
    QString title;
    QString january;
    QWidget *parent = nullptr;
    // The preview is modal: it is read and closed from the event loop it runs.
    QTimer::singleShot(0, &w, [&] {
        // Runs inside the click further down, once the preview's own event loop is turning. If
        // another dialog is in front, nothing is recorded and `previews` stays 0, which fails the
        // test.
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        ++previews;
        parent = preview->parentWidget();
        // This reference lives inside the preview, so what the test needs is copied to the locals
        // above before the preview is closed.
        const Report &report = *preview->laidOut().report;
        layouts = report.layouts.size();
        title = report.variable(QStringLiteral("TITOLO1")).toString();
        const ReportDataSource &rows = *report.layouts[0].data;
        january = rows.value(0, rows.columnIndex(QStringLiteral("EntrateCassa"))).toString();
        // Ends the modal loop; until then the click on the print button does not return.
        preview->reject();
    });
    // Should the preview not open, nothing waits on it.
    QTimer::singleShot(10000, &w, [] {
        // The timer is tied to the window, so it is dropped with the window when the test ends
        // before the ten seconds are up.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(parent, &w);
    EXPECT_EQ(layouts, 3U);
    EXPECT_EQ(title, "STATISTICHE 2013");
    // The report's source hands over the plain number, not the text with the euro sign that the
    // grid shows.
    EXPECT_EQ(january, "1234.56");
    // Amounts are held as whole millionths: 1234.56 x 1,000,000 = 1234560000.
    EXPECT_EQ(w.stats().rows[0].EntrateCassa, 1234560000);
}

// No amount of either grid is cut, whatever its size: each column of amounts is as
// wide as its widest amount, at the width of a common screen and of a narrow window
// (the grid then scrolls sideways).
TEST_F(StatisticsWindowTest, NoAmountOrHeadingIsCutInEitherGrid)
{
    // The numbers 101 to 112 and 201 to 212 keep clear of the fixture's 1 to 6. Twelve equal
    // payments also make the total easy to check: 12 x 9876543.21 = 118518518.52.
    for (int month = 1; month <= 12; ++month)
        insertEntries(*dm->TSTPNota, {JournalEntry(100 + month, QDate(2013, month, 2))
                                          .cassaAvere(1234567.89)
                                          .gruppo("Grandi incassi")
                                          .controparte(kAquila),
                                      JournalEntry(200 + month, QDate(2013, month, 3))
                                          .bancaDare(9876543.21)
                                          .gruppo("Grandi spese")
                                          .controparte("Rossi")});
    TFStatistiche &w = open();
    w.showNormal();
    for (const int width : {1280, 1024, 700}) {
        SCOPED_TRACE(width);
        w.setGeometry(0, 0, width, 760);
        for (const int tab : {0, 2}) {
            // Tabs 0 and 2 hold the grids; tab 1 is the chart. Each tab is brought forward and
            // given time to lay out, as the column widths are read right after.
            w.tabs()->setCurrentIndex(tab);
            QTest::qWait(50);
            StatsGrid *grid = tab == 0 ? w.statsGrid() : w.summaryGrid();
            // The item delegate draws the text inside these margins and elides the rest.
            const int margins =
                2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
            const QAbstractItemModel *m = grid->model();
            // Counts over both loops below. The failures they add do not stop the test, so one run
            // names every cut text at every width.
            int cut = 0;
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 1; c < m->columnCount(); ++c) {
                    // Starts at column 1: a month's or category's name may be shortened, an amount
                    // may not.
                    const QString text = shown(m, r, c);
                    if (grid->fontMetrics().horizontalAdvance(text) + margins >
                        grid->columnWidth(c)) {
                        ++cut;
                        ADD_FAILURE() << "cut: " << text.toStdString() << " in column " << c
                                      << " of " << grid->columnWidth(c) << " px";
                    }
                }
            // The headings ("Entrate Cassa", "Settembre") whole, in their bold font.
            const QHeaderView *h = grid->horizontalHeader();
            const int headingMargins =
                2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            // Headings are checked from column 0 on, unlike the cells, and measured with the
            // header's own font.
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString title = m->headerData(c, Qt::Horizontal).toString();
                if (h->fontMetrics().horizontalAdvance(title) + headingMargins >
                    grid->columnWidth(c)) {
                    ++cut;
                    ADD_FAILURE() << "cut heading: " << title.toStdString() << " of "
                                  << grid->columnWidth(c) << " px";
                }
            }
            EXPECT_EQ(cut, 0);
            // Makes sure that the large amounts were on show, so the widths above were not
            // measured on small or empty cells. Column 7 of the monthly table is the bank balance,
            // column 13 of the summary the year's total.
            EXPECT_EQ(shown(m, tab == 0 ? 0 : rowOf(m, "Grandi spese"), tab == 0 ? 7 : 13),
                      tab == 0 ? "-€ 9.876.543,21" : "-€ 118.518.518,52");
            EXPECT_GT(grid->columnWidth(0), 0);
        }
    }
}

// With TACCURO_SHOTS naming a folder, saves a picture of each tab there.
TEST_F(StatisticsWindowTest, Screenshots)
{
    // A variable that is unset and one that is empty read the same here, and both skip the test.
    const QString dir = qEnvironmentVariable("TACCURO_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "TACCURO_SHOTS not set";
    // The months go round twice while the day runs from 3 to 26, so each date exists, February's
    // included. For i = 13: 16 February, 839.50 in and 360.75 out in cash, nothing into the bank
    // and 330.60 out of it, under "Stipendi" for the first counterpart.
    for (int i = 0; i < 24; ++i)
        insertEntries(*dm->TSTPNota,
                      {JournalEntry(100 + i, QDate(2013, 1 + i % 12, 3 + i))
                           .cassaAvere(300.0 + 41.5 * i)
                           .cassaDare(i % 3 ? 120.25 * (i % 5) : 0.0)
                           .bancaAvere(i % 4 ? 0.0 : 900.0 + 13 * i)
                           .bancaDare(55.1 * (i % 7))
                           .gruppo(QStringList{"Incassi", "Affitti", "Utenze", "Stipendi",
                                               "Carburante"}[i % 5])
                           .controparte(i % 2 ? kAquila : QStringLiteral("Rossi S.r.l."))});
    // Seven-digit amounts, which must show whole.
    for (int month = 1; month <= 12; ++month)
        insertEntries(*dm->TSTPNota, {JournalEntry(200 + month, QDate(2013, month, 28))
                                          .bancaAvere(1234567.89 + month)
                                          .gruppo("Vendite all'ingrosso")
                                          .controparte(kAquila)});
    // Opened only after the insertions, so that its first filling has them.
    TFStatistiche &w = open();
    w.showNormal();
    w.setGeometry(0, 0, 1280, 760);
    QDir().mkpath(dir);
    // In the order of the tabs, as the loop uses one index for both.
    const char *files[] = {"stats-table.png", "stats-chart.png", "stats-summary.png"};
    for (int tab = 0; tab < 3; ++tab) {
        w.tabs()->setCurrentIndex(tab);
        // Gives the tab just selected time to lay out and paint before it is grabbed.
        QTest::qWait(300);
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(files[tab]))));
    }
}
