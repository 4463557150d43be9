/*
 * Builds the printable statistics report of one year: a monthly table, a line chart and a summary
 * by description, each in its own landscape A4 layout. figuresOf collects the figures from the
 * window and build turns them into a Report, so building needs no window. Table cells take their
 * values by column name from a TableDataSource, so the names in the sources and in the bands must
 * agree. The chart is drawn by a ChartPicture that the report item keeps alive and that lays out
 * its scene when first painted. The report variables must be set before the layouts are added,
 * because each layout reads its outline title from them.
 */
#include "stats/statsreport.h"
#include "stats/statschart.h"

#include "reports/report.h"
#include "reports/reportlogo.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"
#include "stats/statsmoney.h"
#include "stats/tfstatistiche.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

using namespace Stats;

namespace {

using K = ReportBand::Kind;

// Measures in millimetres.
constexpr double kTableMargin = 10; // monthly table and chart, every side
constexpr double kSummarySide = 6;  // summary, left and right (10 above and below)
constexpr double kChartHeight = 76;
// Has to hold the footer's texts, which reach from 1 to 6 mm.
constexpr double kFooterHeight = 7;
// The smallest size an amount column may shrink its figures to.
constexpr double kSmallestPt = 6;

// statsSource adds its values by position in this order, while the bands look them up by name; a
// change of order here must be made there too.
const char *const kStatsColumns[] = {"Mese",        "Saldo",        "NMese",       "EntrateCassa",
                                     "UsciteCassa", "EntrateBanca", "UsciteBanca", "SaldoCassa",
                                     "SaldoBanca",  "FuoriCassa"};

// Amounts go to the report in whole cents, so that they print exactly as the window
// shows them and reach the spreadsheet as numbers.
double cents(Micros m)
{
    const qint64 c = m >= 0 ? (m + 5000) / 10000 : -((-m + 5000) / 10000);
    return double(c) / 100.0;
}

TextStyle style(const QString &family, double pt, Qt::Alignment align, bool bold = false)
{
    TextStyle s;
    s.family = family;
    s.pointSize = pt;
    s.alignment = align;
    s.bold = bold;
    return s;
}

// The largest size up to `pt` at which every text fits a column `widthMm` wide: a
// figure too long for its column prints smaller rather than over its neighbour.
double fittingSize(TextStyle s, double pt, const QStringList &texts, double widthMm)
{
    // The text may use the column width less the padding on both sides, in the units that
    // ReportText::width is compared with.
    const double room = ReportUnits::fromMm(widthMm) - 2 * ReportText::paddingX();
    // Goes down in half points: from 10 the sizes tried are 10, 9.5 and so on to 6.5. If none
    // fits, 6 is returned without measuring, so a text may still be too wide at that size. An
    // empty list gives pt unchanged.
    for (double size = pt; size > kSmallestPt; size -= 0.5) {
        s.pointSize = size;
        bool fits = true;
        for (const QString &t : texts)
            fits = fits && ReportText::width(t, s) <= room;
        if (fits)
            return size;
    }
    return kSmallestPt;
}

// Takes the name of a report variable, not the title text itself. The line lies on the band's
// lower edge, 10 mm down, across the whole printable width.
void addTitle(ReportLayout &layout, const QString &variable)
{
    const double width = layout.page.printableWidthMm();
    TextStyle title = style(QStringLiteral("Verdana"), 22, Qt::AlignHCenter | Qt::AlignVCenter);
    layout.addBand(K::Title, 10)
        .add(ReportItem::variable({0, 0, width, 10}, variable, title))
        .add(ReportItem::line({0, 10}, {width, 10}, 1.5));
}

// The page count is centred in a box as wide as the page and shares the line with the texts at
// both ends. On a printable width of 277 mm the picture ends at 25, the address runs from 26 to 61
// and the date starts at 252.
void addFooter(ReportLayout &layout, const QImage &picture, const QString &webAddress)
{
    const double width = layout.page.printableWidthMm();
    TextStyle link = style(QStringLiteral("Tahoma"), 8, Qt::AlignLeft | Qt::AlignVCenter);
    link.underline = true;
    layout.addBand(K::PageFooter, kFooterHeight)
        .add(ReportItem::pictureItem({0, 2, 25, 3}, picture))
        .add(ReportItem::textItem({26, 1, 35, 5}, webAddress, link))
        .add(ReportItem::textItem(
            {0, 1, width, 5}, QStringLiteral("[Page#] di [TotalPages#]"),
            style(QStringLiteral("Arial"), 8, Qt::AlignHCenter | Qt::AlignVCenter)))
        .add(ReportItem::textItem(
            {width - 25, 1, 25, 5}, QStringLiteral("[Date]"),
            style(QStringLiteral("Tahoma"), 8, Qt::AlignRight | Qt::AlignVCenter)));
}

// The headings of a table on a full-width rectangle; printed once, above the first row.
ReportBand headerBand(const ReportLayout &layout)
{
    // The band is returned rather than added to the layout, so that the caller can put its
    // headings on top of the grey rectangle first.
    ReportBand band;
    band.kind = K::Header;
    band.heightMm = 7;
    band.add(ReportItem::rect({0, 0.5, layout.page.printableWidthMm(), 6}, 0.5, Qt::black,
                              QColor(0xE8, 0xE8, 0xE8)));
    return band;
}

// Like headerBand, leaves it to the caller to fill the band and push it into the layout.
ReportBand rowBand(double heightMm)
{
    ReportBand band;
    band.kind = K::Data;
    band.heightMm = heightMm;
    return band;
}

// Each call makes a separate source, one for the table and one for the chart. The balances, which
// the row computes by method, are stored as plain values beside the others.
std::shared_ptr<TableDataSource> statsSource(const VTStats &stats)
{
    QStringList columns;
    for (const char *c : kStatsColumns)
        columns << QLatin1String(c);
    auto data = std::make_shared<TableDataSource>(columns);
    for (const VTStatsRow &r : stats.rows)
        data->addRow({r.Mese, cents(r.Saldo()), r.NMese, cents(r.EntrateCassa),
                      cents(r.UsciteCassa), cents(r.EntrateBanca), cents(r.UsciteBanca),
                      cents(r.SaldoCassa()), cents(r.SaldoBanca()), cents(r.FuoriCassa)});
    return data;
}

// The month columns are named by monthName, and addSummary uses the same call for its fields, so
// both sides agree. Each row must give a description, twelve months and the total, in that order,
// to line up with the fourteen columns.
std::shared_ptr<TableDataSource> summarySource(const VTRiepilogo &summary)
{
    QStringList columns{QStringLiteral("Descrizione")};
    for (int m = 1; m <= 12; ++m)
        columns << monthName(m);
    columns << QStringLiteral("Totale");
    auto data = std::make_shared<TableDataSource>(columns);
    for (const VTRiepilogoRow &r : summary) {
        QVariantList values{r.Descrizione};
        for (Micros m : r.mesi)
            values << cents(m);
        values << cents(r.Totale());
        data->addRow(values);
    }
    return data;
}

void addMonthlyTable(Report &report, const PageSetup &page, const VTStats &stats,
                     const QImage &picture, const QString &webAddress)
{
    ReportLayout &l = report.addLayout(page);
    l.data = statsSource(stats);
    // Reads the variable at once, so TITOLO1 must already be set on the report.
    l.outlineTitle = report.variable(QStringLiteral("TITOLO1")).toString();
    addTitle(l, QStringLiteral("TITOLO1"));

    struct Column
    {
        const char *heading;
        const char *field;
        double x;
        double width;
    };
    // Positions and widths are in millimetres with a gap of 1 between columns. The last one ends
    // at 246 + 31 = 277, which is the 297 of landscape A4 less two margins of 10; a wider column
    // has to take its room from another.
    const Column columns[] = {{"Mese", "Mese", 0, 33},
                              {"Fuori Cassa", "FuoriCassa", 34, 29},
                              {"Entrata Cassa", "EntrateCassa", 64, 29},
                              {"Uscite Cassa", "UsciteCassa", 94, 29},
                              {"Entrata Banca", "EntrateBanca", 124, 29},
                              {"Uscite Banca", "UsciteBanca", 154, 29},
                              {"Saldo Cassa", "SaldoCassa", 184, 30},
                              {"Saldo Banca", "SaldoBanca", 215, 30},
                              {"Saldo", "Saldo", 246, 31}};
    const QString tahoma = QStringLiteral("Tahoma");
    constexpr Qt::Alignment middle = Qt::AlignVCenter;
    // Collects the same formatted texts the window shows, for measuring only; the printed values
    // come from the data source.
    QStringList amounts;
    for (const VTStatsRow &r : stats.rows)
        for (Micros m : {r.FuoriCassa, r.EntrateCassa, r.UsciteCassa, r.EntrateBanca, r.UsciteBanca,
                         r.SaldoCassa(), r.SaldoBanca()})
            amounts << moneyText(m);
    QStringList saldi;
    for (const VTStatsRow &r : stats.rows)
        saldi << moneyText(r.Saldo());
    // All amount columns share one size, the smaller of the two results, so the figures look alike
    // across a row. The plain amounts are measured against 29 mm, the narrowest of their columns,
    // and therefore also fit those of 30. The balance is measured in bold, as it is printed.
    const TextStyle plainAmount = style(tahoma, 10, Qt::AlignRight | middle);
    const double amountPt = qMin(fittingSize(plainAmount, 10, amounts, 29),
                                 fittingSize(style(tahoma, 10, {}, true), 10, saldi, 31));

    ReportBand header = headerBand(l);
    ReportBand row = rowBand(6);
    for (const Column &c : columns) {
        // The month name is the column at x 0; it is left aligned text at a fixed size, while the
        // others are money and use the fitted size.
        const bool first = c.x == 0;
        const Qt::Alignment align = first ? Qt::AlignLeft : Qt::AlignHCenter;
        header.add(ReportItem::textItem({c.x, 0.5, c.width, 6}, QLatin1String(c.heading),
                                        style(tahoma, 10, align | middle, true)));
        // Compares the whole field name, so SaldoCassa and SaldoBanca stay plain.
        const bool bold = qstrcmp(c.field, "Saldo") == 0;
        TextStyle data = first ? style(tahoma, 10, Qt::AlignLeft | middle)
                               : style(tahoma, amountPt, Qt::AlignRight | middle, bold);
        row.add(ReportItem::field({c.x, 0, c.width, 6}, QLatin1String(c.field), data,
                                  first ? ValueFormat::Text : ValueFormat::Money));
    }
    // Pushed after the title band that addTitle has already put in the layout. Both bands are
    // moved from here and must not be used below.
    l.bands.push_back(std::move(header));
    l.bands.push_back(std::move(row));
    addFooter(l, picture, webAddress);
}

// The chart of the printout: the window's series in the report's own colours, laid
// out once in a scene of screen-like pixels and drawn, as vectors, onto whatever
// device the page goes to. Fonts are sized in pixels so that they scale with the
// drawing instead of following the device's resolution.
class ChartPicture
{
public:
    // Keeps its own copy of the figures, because painting happens after build has returned and the
    // caller's Figures may be gone by then.
    explicit ChartPicture(const VTStats &stats) : m_stats(stats) {}

    void paint(QPainter &p, const QRectF &rect)
    {
        // Reference units at 96 pixels per inch: about the size the chart has on screen.
        const QSizeF size = rect.size() * 96.0 / ReportUnits::kDpi;
        // The scene is built on the first paint and used again while the size stays the same, so
        // repeated drawing costs no new layout. A rectangle of 277 by 76 mm gives about 1047 by
        // 287 pixels.
        if (!m_scene || m_size != size)
            build(size);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The source rectangle is the target scaled evenly, so ignoring the aspect ratio distorts
        // nothing and avoids thin borders from rounding.
        m_scene->render(&p, rect, QRectF(QPointF(0, 0), size), Qt::IgnoreAspectRatio);
    }

private:
    void build(const QSizeF &size)
    {
        // Assigning a new scene destroys the previous one together with its chart, so no old
        // series or axes remain after a change of size.
        m_scene = std::make_unique<QGraphicsScene>();
        auto *chart = new QChart; // owned by the scene
        m_scene->addItem(chart);
        m_scene->setSceneRect(QRectF(QPointF(0, 0), size));
        m_size = size;
        chart->setTitle(QString());
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundBrush(Qt::white);
        chart->setBackgroundRoundness(0);
        chart->setDropShadowEnabled(false);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setMargins(QMargins(4, 2, 8, 2));

        // The order must be that of the values array below. The invalid colour leaves Uscite Cassa
        // with the theme's colour for the third series.
        const StatsChart::Look looks[] = {{"Fuori Cassa", QColor(Qt::black), 2},
                                          {"Entrate Cassa", QColor(0x00, 0x80, 0x00), 2},
                                          {"Uscite Cassa", QColor(), 2},
                                          {"Entrate Banca", QColor(0x00, 0xFF, 0x40), 2},
                                          {"Uscite Banca", QColor(0xFF, 0x6C, 0x6C), 2},
                                          {"Saldo", QColor(0x00, 0x00, 0x80), 2}};
        auto *months = new QBarCategoryAxis(chart);
        auto *amounts = new QValueAxis(chart);
        // Starting both bounds at 0 keeps the zero line on the chart even when all amounts lie on
        // one side of it.
        double low = 0, high = 0;
        const QVector<QLineSeries *> series = StatsChart::addSeries(*chart, looks);
        // Category names are added in row order while points are placed by NMese, so the rows must
        // run from January on without gaps, or names and points would part.
        for (const VTStatsRow &r : m_stats.rows) {
            const Micros values[] = {r.FuoriCassa,   r.EntrateCassa, r.UsciteCassa,
                                     r.EntrateBanca, r.UsciteBanca,  r.Saldo()};
            for (int i = 0; i < series.size(); ++i) {
                const double v = cents(values[i]);
                // The month axis puts category k at x = k, January being 0.
                series[i]->append(r.NMese - 1, v);
                low = qMin(low, v);
                high = qMax(high, v);
            }
            months->append(r.Mese);
        }
        QFont small;
        small.setFamily(QStringLiteral("Liberation Sans"));
        // A pixel size is measured in scene units, so the labels grow and shrink with the
        // rectangle the scene is rendered into.
        small.setPixelSize(10);
        months->setLabelsFont(small);
        amounts->setLabelsFont(small);
        amounts->setLabelFormat(QStringLiteral("%.0f"));
        if (high <= low)
            high = low + 1;
        // With no amounts other than 0 the range is 0 to 1, as set just above; applyNiceNumbers
        // then moves the ends to round values and must come second.
        amounts->setRange(low, high);
        amounts->applyNiceNumbers();
        // The axes have to be on the chart before a series can attach to them.
        chart->addAxis(months, Qt::AlignBottom);
        chart->addAxis(amounts, Qt::AlignLeft);
        for (QLineSeries *s : std::as_const(series)) {
            s->attachAxis(months);
            s->attachAxis(amounts);
        }
        QLegend *legend = chart->legend();
        legend->setAlignment(Qt::AlignTop);
        legend->setBackgroundVisible(false);
        QFont legendFont = small;
        legendFont.setPixelSize(11);
        legend->setFont(legendFont);
        legend->setVisible(true);

        // No view sizes this chart, so its geometry is set by hand to cover the whole scene. It
        // comes after the axes, fonts and legend, which all take part in the layout forced below.
        chart->setGeometry(QRectF(QPointF(0, 0), size));
        // Lay the chart out now: no event loop runs between here and the drawing.
        if (chart->layout()) {
            chart->layout()->invalidate();
            chart->layout()->activate();
        }
    }

    VTStats m_stats;
    // Owns the chart through the scene; null until the first paint.
    std::unique_ptr<QGraphicsScene> m_scene;
    // The size the scene was laid out for, compared in paint to decide whether to build again.
    QSizeF m_size;
};

void addChart(Report &report, const PageSetup &page, const VTStats &stats, const QImage &picture,
              const QString &webAddress)
{
    ReportLayout &l = report.addLayout(page);
    l.data = statsSource(stats);
    l.outlineTitle = report.variable(QStringLiteral("TITOLO2")).toString();
    addTitle(l, QStringLiteral("TITOLO2"));
    // Shared with the drawing function below, whose copy of the pointer keeps the picture and its
    // scene alive after this function returns.
    auto chart = std::make_shared<ChartPicture>(stats);
    // Printed once: the chart reads all twelve rows itself.
    l.addBand(K::Header, kChartHeight + 2)
        .add(ReportItem::custom(
            {0, 2, l.page.printableWidthMm(), kChartHeight},
            [chart](QPainter &p, const QRectF &rect, int) { chart->paint(p, rect); }));
    addFooter(l, picture, webAddress);
}

void addSummary(Report &report, const PageSetup &page, const VTRiepilogo &summary,
                const QImage &picture, const QString &webAddress)
{
    ReportLayout &l = report.addLayout(page);
    l.data = summarySource(summary);
    l.outlineTitle = report.variable(QStringLiteral("TITOLO3")).toString();
    addTitle(l, QStringLiteral("TITOLO3"));

    const QString tahoma = QStringLiteral("Tahoma");
    constexpr double kMonthWidth = 18;
    constexpr double kTotalX = 264;
    constexpr double kTotalWidth = 21;
    // Months are 18 mm wide at steps of 19: January starts at 35.4, just right of the 35 mm
    // description, and December at 244.4, ending at 262.4 before the total at 264.
    auto monthX = [](int month) { return 35.4 + 19.0 * (month - 1); };
    QStringList amounts, totals;
    for (const VTRiepilogoRow &r : summary) {
        for (Micros m : r.mesi)
            amounts << moneyText(m);
        totals << moneyText(r.Totale());
    }
    constexpr double kDataPt = 8;
    // One size serves months and totals, taken from whichever is tighter. Totals are measured in
    // bold against their own 21 mm, months in plain type against 18.
    const double amountPt =
        qMin(fittingSize(style(tahoma, kDataPt, {}), kDataPt, amounts, kMonthWidth),
             fittingSize(style(tahoma, kDataPt, {}, true), kDataPt, totals, kTotalWidth));
    constexpr Qt::Alignment top = Qt::AlignTop;
    const TextStyle heading = style(tahoma, 10, Qt::AlignHCenter | Qt::AlignVCenter, true);
    const TextStyle amount = style(tahoma, amountPt, Qt::AlignRight | top);

    ReportBand header = headerBand(l);
    TextStyle first = heading;
    first.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    header.add(ReportItem::textItem({0, 0.5, 35, 6}, QStringLiteral("Descrizione"), first));
    ReportBand row = rowBand(5);
    TextStyle description = style(tahoma, kDataPt, Qt::AlignLeft | top);
    // A long description wraps and its item is marked to grow. The amounts are aligned to the top,
    // so they stay level with the first line of the description.
    description.wrap = true;
    ReportItem name = ReportItem::field({0, 0, 35, 5}, QStringLiteral("Descrizione"), description);
    name.grows = true;
    row.add(name);
    for (int m = 1; m <= 12; ++m) {
        header.add(ReportItem::textItem({monthX(m), 0.5, kMonthWidth, 6}, monthName(m), heading));
        // The field name must be exactly the column name that summarySource gave this month.
        row.add(ReportItem::field({monthX(m), 0, kMonthWidth, 5}, monthName(m), amount,
                                  ValueFormat::Money));
    }
    header.add(
        ReportItem::textItem({kTotalX, 0.5, kTotalWidth, 6}, QStringLiteral("Totale"), heading));
    // Copied from the month style, so the total keeps the size fitted for both.
    TextStyle total = amount;
    total.bold = true;
    row.add(ReportItem::field({kTotalX, 0, kTotalWidth, 5}, QStringLiteral("Totale"), total,
                              ValueFormat::Money));
    l.bands.push_back(std::move(header));
    l.bands.push_back(std::move(row));
    addFooter(l, picture, webAddress);
}

} // namespace

namespace StatsReport {

// Takes the year and both tables from the window as they are at the time of the call. Without a
// data module the web address keeps its initial value and the report can still be built.
Figures figuresOf(const TFStatistiche &window)
{
    Figures f;
    f.year = window.year();
    f.stats = window.stats();
    f.summary = window.summary();
    // DM may be null, so the settings are read just when it is there.
    if (DM)
        f.webAddress = DM->settings().makerWebSite();
    return f;
}

std::shared_ptr<Report> build(const Figures &figures)
{
    auto report = std::make_shared<Report>();
    const QString year = QString::number(figures.year);
    report->title = QStringLiteral("Statistiche ") + year;
    report->printDate = figures.printDate;
    // These come before the add functions, which read them for the outline titles while building
    // their layouts.
    report->setVariable(QStringLiteral("TITOLO1"), QStringLiteral("STATISTICHE ") + year);
    report->setVariable(QStringLiteral("TITOLO2"), QStringLiteral("GRAFICO STATISTICHE ") + year);
    report->setVariable(QStringLiteral("TITOLO3"), QStringLiteral("RIEPILOGO ") + year);

    PageSetup page;
    page.paper = QPageSize::A4;
    page.orientation = QPageLayout::Landscape;
    page.marginsMm = {kTableMargin, kTableMargin, kTableMargin, kTableMargin};
    PageSetup summaryPage = page;
    // The narrower side margins leave 297 - 12 = 285 mm for the summary, exactly where its total
    // column ends (264 + 21). Changing kSummarySide means moving those columns too.
    summaryPage.marginsMm = {kSummarySide, kTableMargin, kSummarySide, kTableMargin};

    const QImage picture = ReportLogo::strip({25, 3}, 300); // 295 by 35 dots
    // The order of the three calls is the order of the layouts in the report. The same picture and
    // address go into each footer.
    addMonthlyTable(*report, page, figures.stats, picture, figures.webAddress);
    addChart(*report, page, figures.stats, picture, figures.webAddress);
    addSummary(*report, summaryPage, figures.summary, picture, figures.webAddress);
    return report;
}

} // namespace StatsReport
