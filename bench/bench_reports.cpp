// The report engine on a journal-shaped register: every figure next to a baseline
// measured in the same run, as a ratio.
//   - 10,000 rows laid out and written as PDF, against QPainter drawing the same
//     texts at the same places on a QPdfWriter without the engine;
//   - the spreadsheet of 200,000 rows, against QXmlStreamWriter writing the same
//     cells alone, with the peak memory the export adds;
//   - the time until the preview of 10,000 rows shows its first page.
//
//   bench_reports [folder]   (default /tmp/taccuro-bench-reports)

#include "benchsupport.h"
#include "formats/formats.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportunits.h"
#include "reports/spreadsheetwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

using BenchSupport::seconds;

// The position of a name is the column number that cell() receives, and the same index picks the
// geometry and the heading. Reordering one of them means reordering all.
const QStringList kColumns{"Data",       "OperazioneControparte",
                           "Banca",      "FuoriCassa",
                           "AvereC",     "DareC",
                           "AvereB",     "DareB",
                           "SaldoCassa", "SaldoBanca"};
// The lengths of this array and the next two are written into cell() as 8, 4 and 4. A shorter
// array would be read past its end, and added entries would never be used.
const char *const kOperations[] = {"Incasso fattura",
                                   "Pagamento fornitore",
                                   "Acquisto materiale di consumo per l'ufficio e il magazzino",
                                   "Bolletta luce",
                                   "Canone affitto",
                                   "F24 imposte",
                                   "Commissioni bancarie",
                                   "Stipendio"};
const char *const kParties[] = {"Rossi S.r.l.", "Bianchi S.p.A.", "Verdi & C. s.n.c.",
                                "Caffè Esposito"};
const char *const kBanks[] = {"Banca Intesa", "UniCredit", "", "Poste Italiane"};

// Column values computed from the row number, so no data set fills the memory.
QVariant cell(int row, int column)
{
    // Unsigned arithmetic wraps, so large row numbers are well defined. The result depends on the
    // row alone, which gives the engine and the baseline identical data.
    const unsigned h = unsigned(row) * 2654435761u;
    switch (column) {
    case 0:
        // Thirty rows share a day: row 29 is still 1 January 2005, row 30 is the 2nd.
        return QDate(2005, 1, 1).addDays(row / 30);
    case 1:
        // Different bits of h pick the two texts, so they vary independently of each other. Row 1
        // gives h % 8 = 1 and (h >> 8) % 4 = 1: "Pagamento fornitore - Bianchi S.p.A.".
        return QString::fromUtf8(kOperations[h % 8]) + QStringLiteral(" - ") +
               QString::fromUtf8(kParties[(h >> 8) % 4]);
    case 2:
        return QString::fromUtf8(kBanks[(h >> 4) % 4]);
    case 8:
        // The two balances are straight lines over the row number, not sums of the amounts: row
        // 100 has 1037.00 here and 49887.00 in the next column.
        return 1000.0 + row * 0.37;
    case 9:
        return 50000.0 - row * 1.13;
    default:
        // Columns 3 to 7: the column only decides whether the amount appears, in about a third of
        // the cells, while the amount itself, 0.00 to 999.99, is the same across the row. Row 1
        // has 44.70 in columns 3 and 4 and 0 in column 5.
        return (h >> column) % 3 == 0 ? double((h >> 3) % 100000) / 100.0 : 0.0;
    }
}

// Left edge and width in mm. The engine's report and baselinePdf both read kReportCols, so moving
// a column there moves it on both sides.
struct Column
{
    double x;
    double w;
};
// The register's columns (mm from the left margin): date, text, bank, seven amounts.
const Column kReportCols[] = {{0, 22},     {23.5, 54.1}, {79.1, 36.1}, {117, 22},   {140.2, 22},
                              {162.8, 22}, {186.3, 22},  {208.9, 22},  {232.3, 22}, {254.9, 22}};
// The sheet's two text columns are wider, which pushes the amounts 53 mm to the right. The last
// column ends at 329.9 mm and needs the 350 mm side of the custom page.
const Column kSheetCols[] = {{0, 22},     {23.5, 95.1}, {120.1, 48.1}, {169.7, 22}, {193.2, 22},
                             {215.8, 22}, {239.3, 22},  {261.9, 22},   {285.3, 22}, {307.9, 22}};

// One definition for both outputs: `sheet` changes the page, the column set and the kind of the
// heading band, and leaves out the column rules and the page footer.
std::shared_ptr<Report> journalShaped(int rows, bool sheet)
{
    auto report = std::make_shared<Report>();
    report->title = QStringLiteral("Prima Nota");
    PageSetup page;
    page.orientation = QPageLayout::Landscape;
    if (sheet) {
        page.endless = true;
        page.customSizeMm = QSizeF(210, 350);
    }
    ReportLayout &l = report->addLayout(page);
    l.data = std::make_shared<TableDataSource>(kColumns, rows, cell);
    const Column *cols = sheet ? kSheetCols : kReportCols;
    using K = ReportBand::Kind;
    TextStyle titleStyle;
    titleStyle.family = QStringLiteral("Verdana");
    titleStyle.pointSize = 22;
    titleStyle.alignment = Qt::AlignHCenter;
    l.addBand(K::Title, 10).add(ReportItem::textItem({0, 0, 277, 10}, "Prima Nota", titleStyle));
    TextStyle bold8;
    bold8.bold = true;
    TextStyle grey8;
    grey8.color = Qt::gray;
    TextStyle head;
    head.bold = true;
    head.pointSize = 10;
    head.alignment = Qt::AlignHCenter;
    head.frame = true;
    // The paged report takes the headings as a page header, matching baselinePdf, which redraws
    // them on each page.
    ReportBand &header = l.addBand(sheet ? K::Header : K::PageHeader, 26.5);
    header.add(ReportItem::textItem({0, 0, 15, 4}, "Periodo :", bold8))
        .add(ReportItem::variable({15.4, 0, 80, 4}, "Period", grey8))
        .add(ReportItem::textItem({0, 4.5, 15, 4}, "Banca :", bold8))
        .add(ReportItem::variable({15, 4.5, 80, 4}, "Banca", grey8));
    const char *titles[] = {"Data",   "Operazione", "Banca",  "Fuori Cassa", "Entrate",
                            "Uscite", "Entrate",    "Uscite", "Cassa",       "Banca"};
    for (int c = 0; c < 10; ++c)
        header.add(ReportItem::textItem({cols[c].x, 15, cols[c].w, 5}, titles[c], head));
    // The two text columns wrap and may grow, so the engine has to measure each row's height. That
    // work is missing from the baseline, where a row is 4.5 mm whatever its text.
    TextStyle wrap;
    wrap.wrap = true;
    wrap.justify = true;
    TextStyle money;
    money.alignment = Qt::AlignRight;
    ReportBand &data = l.addBand(K::Data, sheet ? 4 : 4.5);
    data.add(ReportItem::field({cols[0].x, 0, cols[0].w, 4.5}, "Data", {}, ValueFormat::Date));
    for (int c = 1; c < 3; ++c) {
        ReportItem text = ReportItem::field({cols[c].x, 0, cols[c].w, 4.5}, kColumns[c], wrap);
        text.grows = true;
        data.add(text);
    }
    for (int c = 3; c < 10; ++c)
        data.add(ReportItem::field({cols[c].x, 0, cols[c].w, 4.5}, kColumns[c], money,
                                   ValueFormat::Money));
    if (!sheet) {
        // The rules stand in the gaps between columns, the first at 23 mm where the date column
        // ends at 22. They stretch because a row that has grown past 4.5 mm would otherwise show a
        // break in them.
        for (int c = 1; c < 10; ++c) {
            ReportItem rule = ReportItem::line({cols[c].x - 0.5, 0}, {cols[c].x - 0.5, 4.5});
            rule.stretch = true;
            data.add(rule);
        }
        TextStyle centre;
        centre.alignment = Qt::AlignHCenter;
        // Grown rows change the number of pages, so the total is known only once the last row has
        // been placed.
        l.addBand(K::PageFooter, 6)
            .add(ReportItem::textItem({100, 1, 77, 5}, "[Page#] di [TotalPages#]", centre))
            .add(ReportItem::textItem({237, 1, 40, 5}, "[Date]", money));
    }
    // The names must match those of the variable items in the heading band. The period is fixed
    // text, not worked out from the rows, and the baseline draws the same words.
    report->setVariable("Period", "01/01/2005 - 31/12/2024");
    report->setVariable("Banca", "Tutte");
    return report;
}

// The same texts at the same places, straight onto the PDF: fixed row heights, no
// measuring, no finishing pass.
void baselinePdf(const QString &path, int rows)
{
    QPdfWriter writer(path);
    writer.setResolution(int(ReportUnits::kDpi));
    // Wide side first with Portrait gives a page 297 mm across; Landscape would turn it upright.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(297, 210), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    auto mm = [](double v) { return ReportUnits::fromMm(v); };
    auto font = [](double pt, bool bold) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(ReportUnits::fontPixels(pt));
        f.setBold(bold);
        return f;
    };
    const QFont f8 = font(8, false), b8 = font(8, true), b10 = font(10, true);
    // 157.5 mm are left for rows between the margins, headings and footer, which makes 35 rows of
    // 4.5 mm.
    const int perPage = int((210 - 20 - 6 - 26.5) / 4.5);
    // Rounded up: 10,000 rows give (10,000 + 34) / 35 = 286 pages, the total that the footer
    // prints.
    const int pages = (rows + perPage - 1) / perPage;
    int row = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        // Here y is in device units from the paper's top edge, so the margin is part of it and is
        // not added again below.
        double y = mm(10);
        if (page == 0) {
            p.setFont(font(22, false));
            p.drawText(QRectF(mm(10), y, mm(277), mm(10)), Qt::AlignHCenter, "Prima Nota");
            y += mm(10);
        }
        p.setFont(b8);
        // Given a point, drawText puts the text's baseline there, not its top, so the letters
        // stand above the 3 mm mark.
        p.drawText(QPointF(mm(10), y + mm(3)), "Periodo :");
        p.drawText(QPointF(mm(10), y + mm(7.5)), "Banca :");
        p.setFont(f8);
        p.drawText(QPointF(mm(25.4), y + mm(3)), "01/01/2005 - 31/12/2024");
        p.drawText(QPointF(mm(25), y + mm(7.5)), "Tutte");
        p.setFont(b10);
        const char *titles[] = {"Data",   "Operazione", "Banca",  "Fuori Cassa", "Entrate",
                                "Uscite", "Entrate",    "Uscite", "Cassa",       "Banca"};
        for (int c = 0; c < 10; ++c) {
            const QRectF r(mm(10 + kReportCols[c].x), y + mm(15), mm(kReportCols[c].w), mm(5));
            p.drawRect(r);
            p.drawText(r, Qt::AlignHCenter, titles[c]);
        }
        y += mm(26.5);
        p.setFont(f8);
        for (int i = 0; i < perPage && row < rows; ++i, ++row) {
            // Values are computed and formatted inside the timed call, so the baseline pays for
            // that work too.
            QString texts[10];
            texts[0] = Formats::date(cell(row, 0).toDate());
            texts[1] = cell(row, 1).toString();
            texts[2] = cell(row, 2).toString();
            for (int c = 3; c < 10; ++c)
                texts[c] = Formats::money(cell(row, c).toDouble());
            for (int c = 0; c < 10; ++c) {
                const QRectF r(mm(10 + kReportCols[c].x + 0.5), y + mm(0.3),
                               mm(kReportCols[c].w - 1), mm(4));
                // Columns from 3 on are amounts and align right. Without a wrapping flag, a long
                // text stays on one line and the row keeps its height.
                p.drawText(r, c >= 3 ? Qt::AlignRight : Qt::AlignLeft, texts[c]);
                if (c > 0)
                    p.drawLine(QPointF(mm(10 + kReportCols[c].x - 0.5), y),
                               QPointF(mm(10 + kReportCols[c].x - 0.5), y + mm(4.5)));
            }
            y += mm(4.5);
        }
        p.drawText(QRectF(mm(110), mm(195), mm(77), mm(5)), Qt::AlignHCenter,
                   QStringLiteral("%1 di %2").arg(page + 1).arg(pages));
        p.drawText(QRectF(mm(247), mm(195), mm(40), mm(5)), Qt::AlignRight,
                   Formats::date(QDate::currentDate()));
    }
}

// The same cells with QXmlStreamWriter alone.
void baselineSheet(const QString &path, int rows)
{
    BenchSupport::BaselineSheet sheet(path);
    for (int row = 0; row < rows; ++row) {
        sheet.beginRow();
        sheet.date(cell(row, 0).toDate());
        // One date, two texts and seven numbers, the same cell kinds in the same order as the
        // engine's data band.
        for (int c = 1; c < 3; ++c)
            sheet.text(cell(row, c).toString());
        for (int c = 3; c < 10; ++c)
            sheet.number(cell(row, c).toDouble());
        sheet.endRow();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-reports",
                                        BenchSupport::Application::Platform::OffscreenUnlessSet);
    const QString &folder = app.folder();
    const int reportRows = 10000;
    const int sheetRows = 200000;

    // Built before memory is first read, so the report's definition is not counted as added by the
    // export.
    const auto sheetReport = journalShaped(sheetRows, true);
    // Reset first, then the resident size is read: the peak less that size is what the export
    // added. A peak of 110,000 kB over 80,000 kB resident prints as 29.3 MB.
    BenchSupport::PeakMemory::reset();
    const long rssBefore = BenchSupport::PeakMemory::kb("VmRSS:");
    const double sheet =
        seconds([&] { SpreadsheetWriter::write(*sheetReport, folder + "/engine.xls"); });
    const long peakAdded = BenchSupport::PeakMemory::kb("VmHWM:") - rssBefore;
    // Reset again, or the baseline would be charged with the engine's peak.
    BenchSupport::PeakMemory::reset();
    const long rssBase = BenchSupport::PeakMemory::kb("VmRSS:");
    const double sheetBase = seconds([&] { baselineSheet(folder + "/baseline.xls", sheetRows); });
    const long peakBase = BenchSupport::PeakMemory::kb("VmHWM:") - rssBase;
    std::printf("Spreadsheet of %d rows: engine %.3f s, baseline %.3f s, ratio %.2f "
                "(target <= 2)\n",
                sheetRows, sheet, sheetBase, sheet / sheetBase);
    std::printf("  peak memory added: engine %.1f MB, baseline %.1f MB (target < 100 MB; "
                "resident before %.1f MB)\n",
                peakAdded / 1024.0, peakBase / 1024.0, rssBefore / 1024.0);
    std::printf("  sizes: engine %lld MB, baseline %lld MB\n",
                QFileInfo(folder + "/engine.xls").size() >> 20,
                QFileInfo(folder + "/baseline.xls").size() >> 20);

    // Warm the fonts and the PDF machinery once, for both sides alike.
    PdfWriter::write(journalShaped(50, false), folder + "/warm.pdf");
    // Fifty rows fill two baseline pages, so the page change is warmed up as well.
    baselinePdf(folder + "/warm-base.pdf", 50);

    const BenchSupport::EngineRun engine = BenchSupport::timeEnginePdf(
        [&] { return journalShaped(reportRows, false); }, folder + "/engine.pdf");
    const double base = seconds([&] { baselinePdf(folder + "/baseline.pdf", reportRows); });
    // The ratio uses the engine's whole time; the layout share is printed for information only.
    std::printf("PDF of %d rows (%d pages): engine %.3f s (layout %.3f s), baseline %.3f s, "
                "ratio %.2f (target <= 2)\n",
                reportRows, engine.pages, engine.seconds, engine.layoutSeconds, base,
                engine.seconds / base);
    BenchSupport::printPdfSizes(folder);

    // Built in advance and merely handed over by the lambda, so the time to the first page does
    // not include making the report's definition.
    const std::shared_ptr<const Report> previewReport = journalShaped(reportRows, false);
    const BenchSupport::PreviewRun preview =
        BenchSupport::timePreview([&] { return previewReport; });
    std::printf("Preview of %d rows, first page shown after %.3f s (target <= 1 s, ratio "
                "%.2f); a page repaint %.4f s\n",
                reportRows, preview.firstPage, preview.firstPage / 1.0, preview.repaint);
    // The targets are only printed: a missed one does not change the exit code.
    return 0;
}
