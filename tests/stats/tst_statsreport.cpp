#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportpreview.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"
#include "reports/spreadsheetwriter.h"
#include "stats/statsmoney.h"
#include "stats/statsreport.h"
#include "stats/tfstatistiche.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/pdftools.h"
#include "support/printcheck.h"

#include "statscore/journalentries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Stats;

namespace {

const QString kLongName =
    QStringLiteral("Manutenzione straordinaria degli impianti elettrici e idraulici del "
                   "magazzino di via dell'Industria");

// The cells of a line of laid-out text: runs parted by two blanks or more.
QStringList cells(const QString &line)
{
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QString l = line;
    l.replace(QChar(0xA0), QLatin1Char(' '));
    return l.trimmed().split(gap, Qt::SkipEmptyParts);
}

// The first line of `page` whose first cell is `first`.
QStringList rowOf(const QString &page, const QString &first)
{
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QStringList c = cells(line);
        if (!c.isEmpty() && c.first() == first)
            return c;
    }
    return {};
}

} // namespace

class StatsReportTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        std::vector<JournalEntry> entries{
            JournalEntry(1, QDate(2024, 1, 1)).cassaAvere(1234.56).gruppo("Incassi"),
            JournalEntry(2, QDate(2024, 1, 31)).cassaDare(200.10).gruppo("Spese"),
            JournalEntry(3, QDate(2024, 2, 29)).bancaAvere(500).gruppo("Incassi"),
            JournalEntry(4, QDate(2024, 3, 15)).bancaDare(1750.25).gruppo("Spese"),
            JournalEntry(5, QDate(2024, 6, 5)).fuoriCassa(40).gruppo("Rimborsi"),
            JournalEntry(6, QDate(2024, 9, 9)).cassaAvere(88.8).gruppo(kLongName),
            JournalEntry(7, QDate(2024, 12, 31)).bancaAvere(800).gruppo("Vendite"),
            JournalEntry(8, QDate(2023, 5, 5)).cassaAvere(10).gruppo("Solo 2023"),
            JournalEntry(9, QDate(2024, 4, 30)).cassaAvere(15)}; // no category
        // Enough categories for the summary to run over a second sheet.
        for (int i = 1; i <= 40; ++i)
            entries.push_back(
                JournalEntry(100 + i, QDate(2024, 1 + i % 12, 1 + i % 28))
                    .cassaAvere(100 + i)
                    .bancaDare(i * 3.5)
                    .fuoriCassa(50 + i * 7)
                    .gruppo(QStringLiteral("Categoria %1").arg(i, 2, 10, QChar('0'))));
        insertEntries(*dm->TSTPNota, entries);
        window = std::make_unique<TFStatistiche>(nullptr, 2024);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        ArchiveFixture::TearDown();
    }

    QString writePdf(const std::shared_ptr<Report> &report)
    {
        const QString pdf = QDir(folder()).filePath(QStringLiteral("statistiche.pdf"));
        const ExportResult written = PdfWriter::write(report, pdf);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return pdf;
    }

    std::unique_ptr<TFStatistiche> window;
};

TEST_F(StatsReportTest, PdfHoldsTheThreePartsWithTheWindowsFigures)
{
    StatsReport::Figures figures = StatsReport::figuresOf(*window);
    figures.printDate = QDate(2025, 3, 4);
    ASSERT_EQ(figures.year, 2024);
    EXPECT_EQ(figures.webAddress, "https://www.taccuro.it");
    const QString pdf = writePdf(StatsReport::build(figures));
    const QStringList pages = PdfTools::layoutPages(pdf);
    // The table, the chart and the summary's two sheets.
    ASSERT_EQ(pages.size(), 4);
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("%1 di 4").arg(p + 1))) << p;
        EXPECT_TRUE(pages[p].contains("04/03/2025")) << p;
        EXPECT_TRUE(pages[p].contains("https://www.taccuro.it")) << p;
    }
    EXPECT_TRUE(pages[0].contains("STATISTICHE 2024"));
    EXPECT_TRUE(pages[1].contains("GRAFICO STATISTICHE 2024"));
    EXPECT_TRUE(pages[2].contains("RIEPILOGO 2024"));
    EXPECT_FALSE(pages[3].contains("RIEPILOGO 2024"));

    // The monthly table: its headings, then every month as the window has it.
    EXPECT_EQ(rowOf(pages[0], "Mese"),
              QStringList({"Mese", "Fuori Cassa", "Entrata Cassa", "Uscite Cassa", "Entrata Banca",
                           "Uscite Banca", "Saldo Cassa", "Saldo Banca", "Saldo"}));
    for (const VTStatsRow &r : window->stats().rows) {
        const QStringList expected{r.Mese,
                                   moneyText(r.FuoriCassa),
                                   moneyText(r.EntrateCassa),
                                   moneyText(r.UsciteCassa),
                                   moneyText(r.EntrateBanca),
                                   moneyText(r.UsciteBanca),
                                   moneyText(r.SaldoCassa()),
                                   moneyText(r.SaldoBanca()),
                                   moneyText(r.Saldo())};
        EXPECT_EQ(rowOf(pages[0], r.Mese), expected) << r.Mese.toStdString();
    }
    EXPECT_EQ(rowOf(pages[0], "Febbraio").at(4), "€ 500,00");

    // The chart's legend names the six series.
    for (const char *name :
         {"Fuori Cassa", "Entrate Cassa", "Uscite Cassa", "Entrate Banca", "Uscite Banca", "Saldo"})
        EXPECT_TRUE(pages[1].contains(QLatin1String(name))) << name;

    // The summary: its headings once, at the start; every row of the window's summary on
    // one of its sheets with its figures.
    // (Neighbouring headings may come out as one cell: split them into words.)
    QStringList headings{"Descrizione"};
    for (int m = 1; m <= 12; ++m)
        headings << monthName(m);
    headings << "Totale";
    EXPECT_EQ(rowOf(pages[2], "Descrizione").join(' ').split(' '), headings);
    EXPECT_TRUE(rowOf(pages[3], "Descrizione").isEmpty());
    EXPECT_FALSE(pages[3].contains("Totale"));
    const QString summary = pages[2] + pages[3];
    ASSERT_GE(window->summary().size(), 45);
    for (const VTRiepilogoRow &r : window->summary()) {
        if (r.Descrizione.isEmpty() || r.Descrizione == kLongName)
            continue;
        QStringList expected{r.Descrizione};
        for (Micros m : r.mesi)
            expected << moneyText(m);
        expected << moneyText(r.Totale());
        EXPECT_EQ(rowOf(summary, r.Descrizione), expected) << r.Descrizione.toStdString();
    }
    EXPECT_EQ(rowOf(summary, "Solo 2023").mid(1, 1), QStringList{"€ 0,00"});
    // Entries without a category: the row with the empty description, April's 15.
    bool emptyRow = false;
    for (const QString &line : summary.split(QLatin1Char('\n'))) {
        const QStringList c = cells(line);
        emptyRow = emptyRow || (line.startsWith(QLatin1Char(' ')) && c.size() == 13 &&
                                c.at(3) == "€ 15,00" && c.at(12) == "€ 15,00");
    }
    EXPECT_TRUE(emptyRow);
    // The long name breaks inside its column: never whole on one line, each word there.
    EXPECT_FALSE(summary.contains(kLongName));
    for (const QString &word : kLongName.split(QLatin1Char(' ')))
        EXPECT_TRUE(summary.contains(word)) << word.toStdString();
}

TEST_F(StatsReportTest, LongNamesGrowTheirRowAndEveryFigureFitsItsColumn)
{
    // A figure far larger than its column was made for.
    StatsReport::Figures figures = StatsReport::figuresOf(*window);
    figures.stats.rows[11].EntrateBanca = -123456789000000;
    for (VTRiepilogoRow &r : figures.summary)
        if (r.Descrizione == "Vendite")
            r.mesi[11] = 12345678900000;
    const auto report = StatsReport::build(figures);
    const LaidOutReport laid = ReportLayouter::layout(report);
    ASSERT_EQ(laid.pageCount(), 4);
    const int longRow = [&] {
        for (int i = 0; i < window->summary().size(); ++i)
            if (window->summary()[i].Descrizione == kLongName)
                return i;
        return -1;
    }();
    ASSERT_GE(longRow, 0);
    using ReportUnits::fromMm;
    int rowsSeen = 0;
    for (int p = 0; p < 4; ++p) {
        double previousTop = -1;
        int previousRow = -1;
        for (const PlacedItem &placed : laid.pages[size_t(p)].items) {
            if (placed.item->kind != ReportItem::Kind::Field)
                continue;
            // No figure runs past its column, however large.
            for (const QString &line : placed.lines)
                EXPECT_LE(ReportText::width(line, placed.item->style),
                          placed.rect.width() - 2 * ReportText::paddingX() + 1)
                    << line.toStdString();
            if (p < 2 || placed.item->text != QLatin1String("Descrizione"))
                continue;
            ++rowsSeen;
            const bool isLong = placed.row == longRow;
            if (isLong) {
                EXPECT_GE(placed.lines.size(), 3);
                EXPECT_GT(placed.rect.height(), fromMm(5) + fromMm(1));
            } else {
                EXPECT_EQ(placed.lines.size(), 1);
            }
            // The row after the long one starts below all its lines.
            if (previousRow == longRow && placed.row == longRow + 1) {
                EXPECT_GT(placed.rect.top() - previousTop, fromMm(5) + fromMm(1));
            }
            previousTop = placed.rect.top();
            previousRow = placed.row;
        }
    }
    EXPECT_EQ(rowsSeen, window->summary().size());
    // The largest amount printed smaller, not over its neighbour.
    const auto &layouts = report->layouts;
    auto sizeOf = [&](int layout, const char *field) {
        for (const ReportBand &band : layouts[size_t(layout)].bands)
            for (const ReportItem &item : band.items)
                if (item.kind == ReportItem::Kind::Field && item.text == QLatin1String(field))
                    return item.style.pointSize;
        return 0.0;
    };
    EXPECT_LT(sizeOf(0, "EntrateBanca"), 10);
    EXPECT_GE(sizeOf(0, "EntrateBanca"), 6);
    EXPECT_EQ(sizeOf(0, "Mese"), 10);
    EXPECT_LT(sizeOf(2, "Dicembre"), 8);
    EXPECT_EQ(sizeOf(2, "Descrizione"), 8);

    // The outline names the three parts at their first sheets.
    ASSERT_EQ(laid.outline.size(), 3U);
    EXPECT_EQ(laid.outline[0].title, "STATISTICHE 2024");
    EXPECT_EQ(laid.outline[1].title, "GRAFICO STATISTICHE 2024");
    EXPECT_EQ(laid.outline[2].title, "RIEPILOGO 2024");
    EXPECT_EQ(laid.outline[0].page, 0);
    EXPECT_EQ(laid.outline[1].page, 1);
    EXPECT_EQ(laid.outline[2].page, 2);
    for (const ReportLayout &l : layouts) {
        EXPECT_EQ(l.page.sizeMm(), QSizeF(297, 210));
    }
    EXPECT_EQ(layouts[2].page.marginsMm, QMarginsF(6, 10, 6, 10));
}

TEST_F(StatsReportTest, PdfOutlineAndChartInTheReportsColours)
{
    const QString pdf = writePdf(StatsReport::build(StatsReport::figuresOf(*window)));

    // The file's own outline, as a reader shows it.
    const PdfTools::Run json =
        PdfTools::run(QStringLiteral("qpdf"), {QStringLiteral("--json"), pdf});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonArray outlines =
        QJsonDocument::fromJson(json.out.toUtf8()).object()["outlines"].toArray();
    QStringList titles;
    for (const QJsonValue &o : outlines)
        titles << o.toObject()["title"].toString();
    EXPECT_EQ(titles,
              QStringList({"STATISTICHE 2024", "GRAFICO STATISTICHE 2024", "RIEPILOGO 2024"}));

    // The chart's page drawn: its lines are there, in the report's colours.
    const QString prefix = QDir(folder()).filePath(QStringLiteral("chart"));
    ASSERT_EQ(PdfTools::run(QStringLiteral("pdftoppm"),
                            {"-r", "150", "-f", "2", "-l", "2", "-png", "-singlefile", pdf, prefix})
                  .exitCode,
              0);
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()); // landscape
    // A line runs across the plot: nearly every column of its middle holds its colour
    // (texts and the legend's marks cover only a few).
    const auto px = [](double mm) { return int(mm * 150 / 25.4); };
    auto across = [&](const QColor &colour) {
        int columns = 0, hit = 0;
        for (int x = px(70); x < px(250); ++x, ++columns)
            for (int y = px(30); y < px(92); ++y) {
                const QColor c = page.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                        qAbs(c.blue() - colour.blue()) <=
                    30) {
                    ++hit;
                    break;
                }
            }
        return double(hit) / columns;
    };
    EXPECT_GT(across(Qt::black), 0.6);                // Fuori Cassa
    EXPECT_GT(across(QColor(0x00, 0x80, 0x00)), 0.6); // Entrate Cassa
    EXPECT_GT(across(QColor(0xFF, 0x6C, 0x6C)), 0.6); // Uscite Banca
    EXPECT_GT(across(QColor(0x00, 0x00, 0x80)), 0.6); // Saldo
    // Nothing of the window's own colour for Uscite Banca.
    EXPECT_LT(across(QColor(0xFF, 0x4F, 0x4F)), 0.05);

    // With TACCURO_SHOTS naming a folder, every page is left there as a picture.
    const QString shots = qEnvironmentVariable("TACCURO_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile::remove(QDir(shots).filePath(QStringLiteral("statsreport.pdf")));
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("statsreport.pdf")));
        PdfTools::run(
            QStringLiteral("pdftoppm"),
            {"-r", "80", "-png", pdf, QDir(shots).filePath(QStringLiteral("statsreport"))});
    }
}

TEST_F(StatsReportTest, PreviewShowsTheOutlinePrintsAndExports)
{
    const auto report = StatsReport::build(StatsReport::figuresOf(*window));
    ReportPreview preview(report, *user, window.get());
    ASSERT_EQ(preview.pageCount(), 4);
    QTreeWidget *outline = preview.outlinePanel();
    ASSERT_EQ(outline->topLevelItemCount(), 3);
    EXPECT_EQ(outline->topLevelItem(2)->text(0), "RIEPILOGO 2024");

    // Printing goes through the same pages (a file printer stands in for the device).
    const QString printed = QDir(folder()).filePath(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        preview.print(printer);
    }
    const QStringList pages = PdfTools::layoutPages(printed);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[1].contains("GRAFICO STATISTICHE 2024"));
    EXPECT_TRUE(pages[3].contains("4 di 4"));

    const QString sheet = QDir(folder()).filePath(QStringLiteral("statistiche.xls"));
    ASSERT_TRUE(SpreadsheetWriter::write(*report, sheet).ok);
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    for (const char *text : {"STATISTICHE 2024", "RIEPILOGO 2024", "Entrata Cassa", "Categoria 40"})
        EXPECT_TRUE(xml.contains(QLatin1String(text))) << text;
}

// With TACCURO_SHOTS naming a folder, leaves a picture of the preview on the chart's
// sheet and on the summary's there.
TEST_F(StatsReportTest, PreviewScreenshots)
{
    const QString shots = qEnvironmentVariable("TACCURO_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "TACCURO_SHOTS not set";
    QDir().mkpath(shots);
    ReportPreview preview(StatsReport::build(StatsReport::figuresOf(*window)), *user, window.get());
    preview.resize(1280, 800);
    preview.show();
    ASSERT_EQ(preview.outlinePanel()->topLevelItemCount(), 3);
    for (int page : {1, 2}) {
        preview.setCurrentPage(page);
        QTest::qWait(400);
        EXPECT_TRUE(preview.grab().save(
            QDir(shots).filePath(QStringLiteral("statsreport-preview-%1.png").arg(page + 1))));
    }
    preview.close();
}

// Printed through QPrinter, the landscape statistics lie wide as their PDF does, with
// the same text on each of the four pages.
TEST_F(StatsReportTest, PrintoutLiesWideAsThePdf)
{
    PrintCheck::expectPrintoutEqualsExport(StatsReport::build(StatsReport::figuresOf(*window)),
                                           *user, folder(), true);
}
