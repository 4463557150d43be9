// How the engine breaks a report into pages and places its items.

#include "reports/reportevaluator.h"
#include "reports/reportfonts.h"
#include "reports/reportlayouter.h"
#include "reports/reportpaginator.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"
#include "samplereport.h"

#include <gtest/gtest.h>

using ReportUnits::toMm;
using K = ReportBand::Kind;

namespace {

// Matches the text the item was defined with, not the lines drawn from it, so a field is found
// under its column name whatever value it prints. The pointers lead into r.pages, so r must
// outlive them and keep its items in place.
std::vector<const PlacedItem *> placedOf(const LaidOutReport &r, int page, const QString &text)
{
    std::vector<const PlacedItem *> out;
    for (const PlacedItem &p : r.pages[size_t(page)].items)
        if (p.item->text == text)
            out.push_back(&p);
    return out;
}

// Joins the lines of a page's items in the order they are stored, with '|' between them. Checks
// with startsWith therefore test the order of placement as well as the wording.
QString pageText(const LaidOutReport &r, int page)
{
    QStringList all;
    for (const PlacedItem &p : r.pages[size_t(page)].items)
        all << r.linesOf(page, p);
    return all.join('|');
}

// Adds a layout with four bands in a fixed order: title, header, data, page footer. Tests reach
// the data band as bands[2], so a band inserted before it would break them. The returned reference
// lets the caller change the layout before it is laid out.
ReportLayout &plainLayout(Report &report, int rows, const QString &name)
{
    PageSetup page;
    page.orientation = QPageLayout::Landscape;
    ReportLayout &l = report.addLayout(page);
    l.data = Sample::rows(rows);
    l.addBand(K::Title, 10).add(ReportItem::textItem({0, 0, 277, 10}, name));
    // The header repeats the name, so a page whose text lacks the name has neither this title nor
    // this header.
    l.addBand(K::Header, 7).add(ReportItem::textItem({0, 0, 50, 7}, "Intestazione " + name));
    l.addBand(K::Data, 6).add(ReportItem::field({0, 0, 50, 6}, "Descrizione"));
    // The two page tokens are spelt differently on purpose of coverage: one with angle brackets,
    // one in capitals. Both have to be filled in for the page checks to match "Pagina 1 Di 4" and
    // the like.
    l.addBand(K::PageFooter, 7)
        .add(ReportItem::textItem({100, 0, 77, 7}, "Pagina [<Page#>] Di [TOTALPAGES#]"));
    return l;
}

} // namespace

TEST(ReportLayout, GrowingTextMovesWhatFollowsAndStretchesItsRow)
{
    const LaidOutReport r = ReportLayouter::layout(Sample::report(10));
    const auto dates = placedOf(r, 0, "Data");
    // Collects the line items that belong to a data row; lines outside the rows have a negative
    // row and are left out. The checks below use rules[n] as the rule of row n, which holds as
    // long as each of the ten rows places one such line, in row order.
    const auto rules = [&] {
        std::vector<const PlacedItem *> out;
        for (const PlacedItem &p : r.pages[0].items)
            if (p.item->kind == ReportItem::Kind::Line && p.row >= 0)
                out.push_back(&p);
        return out;
    }();
    ASSERT_EQ(rules.size(), 10u);
    // Row 5 wraps into two lines and is taller; its rule grows with it.
    const auto fields = placedOf(r, 0, "Descrizione");
    const PlacedItem *long5 = nullptr;
    for (const PlacedItem *p : fields)
        if (p->row == 5)
            long5 = p;
    ASSERT_NE(long5, nullptr);
    EXPECT_EQ(long5->lines.size(), 2);
    EXPECT_GT(toMm(rules[5]->rect.height()), 5.5);
    EXPECT_NEAR(toMm(rules[4]->rect.height()), 5, 1e-6);
    // The distance between the tops of two rows is the height of the upper one. Row 4 keeps its 5
    // mm, so row 5 starts 5 mm below it, while row 6 starts lower by the whole grown height of row
    // 5.
    const double step45 = toMm(rules[5]->rect.top() - rules[4]->rect.top());
    const double step56 = toMm(rules[6]->rect.top() - rules[5]->rect.top());
    EXPECT_NEAR(step45, 5, 1e-6);
    EXPECT_NEAR(step56, toMm(rules[5]->rect.height()), 1e-6);
    // An item anchored at the bottom keeps its distance from the grown bottom.
    auto report = Sample::report(10);
    // In a row 5 mm high a line at 4.5 mm lies 0.5 mm above the bottom. Anchored there, it has to
    // end up at the grown height less 0.5 mm, not at 4.5 mm from the top.
    ReportItem underline = ReportItem::line({0, 4.5}, {190, 4.5});
    underline.anchorBottom = true;
    report->layouts[0].bands[2].add(underline);
    const LaidOutReport anchored = ReportLayouter::layout(report);
    int anchors = 0;
    // A rectangle of zero height tells the horizontal underline from the upright rule of the same
    // row. Counting the matches keeps the test from passing when no underline was placed at all.
    for (const PlacedItem &p : anchored.pages[0].items)
        if (p.item->kind == ReportItem::Kind::Line && p.row == 5 && p.rect.height() == 0) {
            ++anchors;
            EXPECT_NEAR(toMm(p.rect.top() - rules[5]->rect.top()),
                        toMm(rules[5]->rect.height()) - 0.5, 1e-6);
        }
    EXPECT_EQ(anchors, 1);
}

// Three rows of 6 mm fit one sheet, while sixty need 360 mm, more than a landscape sheet is high.
// The second layout thus has to run over several pages and its numbering has to go on from the
// first.
TEST(ReportLayout, PagesOfSeveralLayoutsCountTheWholeReport)
{
    auto report = std::make_shared<Report>();
    plainLayout(*report, 3, "Tabella").outlineTitle = "Tabella";
    plainLayout(*report, 60, "Riepilogo").outlineTitle = "Riepilogo";
    const LaidOutReport r = ReportLayouter::layout(report);
    // The first layout fits a page; the second takes more, each starts a sheet.
    ASSERT_GE(r.pageCount(), 3);
    // The total covers both layouts together. Page indexes start at 0 and printed numbers at 1,
    // hence p + 1.
    const int total = r.pageCount();
    for (int p = 0; p < total; ++p)
        EXPECT_TRUE(
            pageText(r, p).contains(QStringLiteral("Pagina %1 Di %2").arg(p + 1).arg(total)));
    EXPECT_EQ(r.pages[0].layout, 0);
    EXPECT_EQ(r.pages[1].layout, 1);
    EXPECT_TRUE(pageText(r, 1).startsWith("Riepilogo|Intestazione Riepilogo"));
    // Title and header once per layout: the second sheet of "Riepilogo" has neither.
    EXPECT_FALSE(pageText(r, 2).contains("Riepilogo"));
    // One outline entry for each titled layout, leading to the zero-based page where that layout
    // starts.
    ASSERT_EQ(r.outline.size(), 2u);
    EXPECT_EQ(r.outline[1].title, "Riepilogo");
    EXPECT_EQ(r.outline[1].page, 1);
}

// An endless page takes its size from its contents. The custom size of 210 x 350 mm is smaller
// than the contents both ways, so the page has to outgrow it in height and in width.
TEST(ReportLayout, EndlessPageGrowsAndBandsMayForceASheet)
{
    auto report = std::make_shared<Report>();
    ReportLayout &l = plainLayout(*report, 200, "Foglio");
    l.page.endless = true;
    l.page.customSizeMm = QSizeF(210, 350);
    l.bands[2].add(ReportItem::textItem({400, 0, 30, 6}, "oltre il bordo"));
    LaidOutReport r = ReportLayouter::layout(report);
    ASSERT_EQ(r.pageCount(), 1);
    // Top margin 10, title 10, header 7, 200 rows of 6, page footer 7 and bottom margin 10 make
    // 1244 mm on a single page.
    EXPECT_NEAR(r.pages[0].sizeMm.height(), 10 + 10 + 7 + 200 * 6 + 7 + 10, 1e-6);
    // The added item starts at 400 mm and is 30 mm wide, so the contents reach 430 mm; the two
    // side margins bring the page to 450 mm.
    EXPECT_NEAR(r.pages[0].sizeMm.width(), 10 + 430 + 10, 1e-6);

    // A band that starts a new sheet, and one taller than any sheet: placed alone.
    auto forced = std::make_shared<Report>();
    ReportLayout &f = plainLayout(*forced, 2, "Nuovo");
    f.addBand(K::Footer, 10).startsNewPage = true;
    f.bands.back().add(ReportItem::textItem({0, 0, 50, 5}, "Piede"));
    f.addBand(K::Footer, 400).add(ReportItem::textItem({0, 0, 50, 5}, "Enorme"));
    r = ReportLayouter::layout(forced);
    // Title, header and the two rows share the first page, the forced band opens the second, and
    // the 400 mm band, too high for what is left there, goes to a third instead of being dropped
    // or split.
    ASSERT_EQ(r.pageCount(), 3);
    EXPECT_TRUE(pageText(r, 1).startsWith("Piede"));
    EXPECT_TRUE(pageText(r, 2).startsWith("Enorme"));
}

// Variable names are looked up without regard to case: "TotMov" answers to [TOTMOV] and "SaldoC"
// to SALDOC. A money format turns "1234,5" into an amount but leaves a text such as "Tutte" as it
// is, and a missing variable prints nothing.
TEST(ReportLayout, VariablesTemplatesAndFormats)
{
    Report report;
    report.printDate = QDate(2010, 3, 15);
    report.setVariable("TotMov", 12);
    report.setVariable("SaldoC", "1234,5"); // numbers may come as text
    report.setVariable("Banca", "Tutte");
    const ReportLayout &layout = report.addLayout({});
    const ReportEvaluator eval(report, layout);
    // Unknown names and page tokens come out of evaluate() unchanged. The page tokens need the
    // page and the total, which evaluate() is not given; fillPageTokens() puts them in afterwards.
    const struct
    {
        ReportItem item;
        const char *shown;
    } cases[] = {
        {ReportItem::textItem({}, "MOVIMENTI : [TOTMOV]"), "MOVIMENTI : 12"},
        {ReportItem::textItem({}, "Banca : [banca], il [Date]"), "Banca : Tutte, il 15/03/2010"},
        {ReportItem::textItem({}, "[Page#] di [TotalPages#] [Ignoto]"),
         "[Page#] di [TotalPages#] [Ignoto]"},
        {ReportItem::variable({}, "SALDOC", {}, ValueFormat::Money), "€ 1.234,50"},
        {ReportItem::variable({}, "TotMov", {}, ValueFormat::Integer), "12"},
        {ReportItem::variable({}, "Banca", {}, ValueFormat::Money), "Tutte"},
        {ReportItem::variable({}, "Manca", {}, ValueFormat::Money), ""},
    };
    // Row -1 stands for no data row: these items take their values from the variables and the
    // print date alone.
    for (const auto &c : cases)
        EXPECT_EQ(eval.evaluate(c.item, -1).text, QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(ReportEvaluator::fillPageTokens("Pagina [<Page#>] Di [TOTALPAGES#]", 2, 7),
              "Pagina 2 Di 7");
    // The minus sign goes before the euro sign, the dot groups thousands, and the third decimal is
    // rounded away from zero: 1234.565 becomes 1.234,57.
    EXPECT_EQ(ReportEvaluator::format(-1234.565, ValueFormat::Money).text,
              QString::fromUtf8("-€ 1.234,57"));
    EXPECT_EQ(ReportEvaluator::format(QDate(2024, 1, 9), ValueFormat::Date).text, "09/01/2024");
}

TEST(ReportLayout, NamedFontsFallBackToMetricCompatibleOnes)
{
    EXPECT_EQ(ReportFonts::family("Arial"), "Liberation Sans");
    EXPECT_EQ(ReportFonts::family("Tahoma"), "Liberation Sans");
    EXPECT_EQ(ReportFonts::family("Verdana"), "DejaVu Sans");
    TextStyle style;
    // A point is 1/72 inch, so 8 / 72 x 1200 = 133.3, which the font takes as 133 whole pixels.
    style.pointSize = 8;
    // 8 points at 1200 dpi: 133 reference pixels, whatever the screen.
    EXPECT_EQ(ReportFonts::font(style).pixelSize(), 133);
}

namespace {

// Compares addresses, not contents. It works because a placed item points at the item inside the
// report it was laid out from, so report has to be that same object and not a copy of it.
bool isPageFooterItem(const Report &report, const PlacedItem &placed)
{
    for (const ReportLayout &l : report.layouts)
        for (const ReportBand &band : l.bands)
            if (band.kind == K::PageFooter)
                for (const ReportItem &item : band.items)
                    if (&item == placed.item)
                        return true;
    return false;
}

// Rows of varied heights (one in seven wraps into three lines) over several pages.
std::shared_ptr<Report> growingReport(int rows)
{
    auto report = Sample::report(rows);
    // The column names have to stay those of the sample report, whose bands are kept and find
    // their values by name. Only the rows behind them are replaced.
    auto data = std::make_shared<TableDataSource>(
        QStringList{"Data", "Descrizione", "Importo", "Saldo"}, rows, [](int row, int column) {
            switch (column) {
            case 0:
                return QVariant(QDate(2024, 1, 1).addDays(row % 300));
            case 1:
                // Rows 3, 10, 17 and so on get the long text, so page breaks fall among rows of
                // unequal height.
                return QVariant(row % 7 == 3 ? QStringLiteral("Fornitore %1: consegna parziale "
                                                              "del materiale ordinato, con "
                                                              "trasporto, montaggio e collaudo "
                                                              "a carico del cliente finale")
                                                   .arg(row)
                                             : QStringLiteral("Fornitore %1").arg(row));
            default:
                return QVariant(10.0 + row * 0.25);
            }
        });
    report->layouts[0].data = data;
    return report;
}

} // namespace

// On every page the page footer keeps the room it needs: it lies inside the page less
// its bottom margin, and the rows end above it.
TEST(ReportLayout, PageFooterStaysFreeOnEveryPage)
{
    const auto report = growingReport(400);
    const LaidOutReport r = ReportLayouter::layout(report);
    ASSERT_GE(r.pageCount(), 5);
    const PageSetup &page = report->layouts[0].page;
    const double limit = page.sizeMm().height() - page.marginsMm.bottom();
    for (int p = 0; p < r.pageCount(); ++p) {
        SCOPED_TRACE(p);
        // The starting values lose against the first item measured. With no footer item footerTop
        // would stay at 1e9 and the check of the rows against it would pass for nothing, which the
        // count of four footer items prevents.
        double footerTop = 1e9, footerBottom = 0, rowsBottom = 0;
        int footerItems = 0;
        for (const PlacedItem &placed : r.pages[size_t(p)].items) {
            if (isPageFooterItem(*report, placed)) {
                footerTop = qMin(footerTop, toMm(placed.rect.top()));
                footerBottom = qMax(footerBottom, toMm(placed.rect.bottom()));
                ++footerItems;
            } else if (placed.row >= 0) {
                rowsBottom = qMax(rowsBottom, toMm(placed.rect.bottom()));
            }
        }
        EXPECT_EQ(footerItems, 4);
        EXPECT_LE(footerBottom, limit + 1e-6);
        EXPECT_GT(rowsBottom, 0);
        EXPECT_LE(rowsBottom, footerTop + 1e-6);
        // The page is used: the next page's first row would not have fitted.
        if (p + 1 < r.pageCount()) {
            // The slack of 20 mm covers a tall wrapped row that moved on whole to the next page.
            // The last page is exempt, as its rows may end anywhere.
            EXPECT_GT(rowsBottom, footerTop - 20);
        }
    }
}

// Pages counted first and placed later, in any order, are those laid out in one go.
TEST(ReportLayout, PagesPlacedOnDemandEqualTheReportLaidOutInOneGo)
{
    auto report = growingReport(1500);
    report->layouts[0].outlineTitle = QStringLiteral("Registro");
    const LaidOutReport whole = ReportLayouter::layout(report);
    ReportPaginator pages(report);
    // Counting stops at the three pages asked for although the report is longer, so counted() has
    // to stay false until countAll() has gone through the rest.
    pages.count(3);
    EXPECT_FALSE(pages.counted());
    EXPECT_EQ(pages.pageCount(), 3);
    pages.countAll();
    ASSERT_TRUE(pages.counted());
    ASSERT_EQ(pages.pageCount(), whole.pageCount());
    ASSERT_EQ(pages.outline().size(), whole.outline.size());
    // Jumping from the last page to the first, to the middle and back shows that placing a page
    // does not depend on the one asked for before. Page 1 comes up twice, so a repeated request
    // has to give the same result.
    for (int p :
         {whole.pageCount() - 1, 0, whole.pageCount() / 2, 1, 2, 7, 1, whole.pageCount() - 2}) {
        SCOPED_TRACE(p);
        const LaidOutPage &a = pages.page(p);
        const LaidOutPage &b = whole.pages[size_t(p)];
        ASSERT_EQ(a.items.size(), b.items.size());
        EXPECT_EQ(a.sizeMm, b.sizeMm);
        for (size_t i = 0; i < a.items.size(); ++i) {
            // The item pointers can be equal because both results come from the same report
            // object.
            EXPECT_EQ(a.items[i].item, b.items[i].item);
            EXPECT_EQ(a.items[i].rect, b.items[i].rect);
            EXPECT_EQ(a.items[i].lines, b.items[i].lines);
            EXPECT_EQ(a.items[i].row, b.items[i].row);
        }
    }
}

// A text stays on one line exactly when its shaped width fits its box, whatever the
// shortcut that spares most texts the shaping: texts with kerning pairs, accents,
// the euro sign, letters beyond the kept advances, each in boxes a hair narrower and
// wider than the text and far from it.
TEST(ReportLayout, OneLineExactlyWhenTheShapedTextFits)
{
    TextStyle style;
    style.family = QStringLiteral("Tahoma");
    style.pointSize = 8;
    style.wrap = true;
    TextStyle bold = style;
    bold.bold = true;
    const QString texts[] = {QStringLiteral("Incasso fattura n. 123 - Rossi S.r.l."),
                             QStringLiteral("AVAVAV Tour WAWA Yo LT To"),
                             QStringLiteral("AVAVAVAVAVAVAVAVAVAV"),
                             QStringLiteral("Caffè Esposito, perché più € 1.234,56"),
                             QStringLiteral("Fornitore 東京 株式会社"),
                             QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii")};
    for (const TextStyle *st : {&style, &bold})
        for (const QString &text : texts) {
            // The width of the text shaped as a whole is the yardstick: adding up single letters
            // would miss the kerning in a text such as "AVAVAV".
            const double shaped = ReportFonts::metrics(*st).horizontalAdvance(text);
            for (const double over : {-40.0, -3.0, -1.0, -0.25, 0.0, 0.25, 1.0, 3.0, 40.0}) {
                // The box includes the padding on both sides. At an excess of 0 the text fills it
                // exactly and has to stay on one line; a quarter of a unit less has to break it,
                // even for the texts without blanks, which can be broken only inside the word.
                const double box = shaped + 2 * ReportText::paddingX() + over;
                const QStringList lines = ReportText::breakLines(text, *st, box);
                SCOPED_TRACE(text.toStdString() + " by " + std::to_string(over));
                if (over >= 0)
                    EXPECT_EQ(lines, QStringList{text});
                else
                    EXPECT_GT(lines.size(), 1);
            }
        }
}
