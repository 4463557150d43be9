// The journal report of the register, each figure next to a baseline measured in
// the same run, as a ratio:
//   - 10,000 entries laid out and written as PDF by the engine, against QPainter
//     drawing the same texts at the same places on a QPdfWriter without it;
//   - the time until the preview of that report shows its first page (target 1 s).
//
//   bench_journalreport [folder]   (default /tmp/taccuro-bench-jreport)

#include "benchsupport.h"
#include "formats/formats.h"
#include "journal/journalreport.h"
#include "reports/pdfwriter.h"
#include "reports/reportunits.h"
#include "reports/spreadsheetwriter.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

using BenchSupport::seconds;

const char *const kOperations[] = {"Incasso fattura", "Pagamento fornitore", "Bolletta luce",
                                   "Canone affitto",  "F24 imposte",         "Commissioni",
                                   "Stipendio",       "Versamento contanti"};
const char *const kParties[] = {"Rossi S.r.l.", "Bianchi S.p.A.", "", "Caffè Esposito"};
const char *const kBanks[] = {"Banca Intesa", "UniCredit", "", "Poste Italiane"};

// A register state of `count` entries over twenty years, every text on one line.
JournalReport::State registerState(int count)
{
    JournalReport::State s;
    double cash = 1500, bank = 20000;
    for (int i = 0; i < count; ++i) {
        const unsigned h = unsigned(i) * 2654435761u;
        VTTotali::Row r;
        r.Id = i + 1;
        r.Data = QDate(2005, 1, 1).addDays(i * 7300 / count);
        r.Operazione = QString::fromUtf8(kOperations[h % 8]);
        r.Controparte = QString::fromUtf8(kParties[(h >> 8) % 4]);
        r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
        r.Banca = QString::fromUtf8(kBanks[(h >> 4) % 4]);
        const double amount = double((h >> 3) % 100000) / 100.0;
        switch ((h >> 12) % 5) {
        case 0:
            r.AvereC = amount;
            break;
        case 1:
            r.DareC = amount;
            break;
        case 2:
            r.AvereB = amount;
            break;
        case 3:
            r.DareB = amount;
            break;
        default:
            r.FuoriCassa = amount;
        }
        cash += r.AvereC - r.DareC;
        bank += r.AvereB - r.DareB;
        r.SaldoCassa = cash;
        r.SaldoBanca = bank;
        s.totals.count += 1;
        s.totals.AvereC += r.AvereC;
        s.totals.DareC += r.DareC;
        s.totals.AvereB += r.AvereB;
        s.totals.DareB += r.DareB;
        s.totals.FuoriCassa += r.FuoriCassa;
        s.rows.push_back(std::move(r));
    }
    s.closingCash = cash;
    s.closingBank = bank;
    s.openingCash = Formats::money(1500);
    s.openingBank = Formats::money(20000);
    s.openingOffCash = Formats::money(0);
    s.totalBalance = Formats::money(cash + bank + s.totals.FuoriCassa);
    s.month = QStringLiteral("<PERIODO>");
    s.year = QStringLiteral("2024");
    s.from = QStringLiteral("01/01/2005");
    s.to = QStringLiteral("31/12/2024");
    s.periodStart = QDate(2005, 1, 1);
    s.periodEnd = QDate(2024, 12, 31);
    s.webAddress = QStringLiteral("https://www.taccuro.it");
    return s;
}

// The journal report's texts, lines and pictures at their places, straight onto the
// PDF: fixed row heights, no measuring, no finishing pass.
int baselinePdf(const QString &path, const JournalReport::State &s)
{
    QPdfWriter writer(path);
    writer.setResolution(int(ReportUnits::kDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(297, 210), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    auto mm = [](double v) { return ReportUnits::fromMm(v); };
    auto font = [](const char *family, double pt, bool bold, bool underline = false) {
        QFont f{QString::fromLatin1(family)};
        f.setPixelSize(ReportUnits::fontPixels(pt));
        f.setBold(bold);
        f.setUnderline(underline);
        return f;
    };
    const QFont f8 = font("Liberation Sans", 8, false), b8 = font("Liberation Sans", 8, true),
                b10 = font("Liberation Sans", 10, true),
                link = font("Liberation Sans", 8, false, true);
    QSvgRenderer svg(QStringLiteral(":/pictures/logo.svg"));
    QImage logo(svg.defaultSize() * 4, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter lp(&logo);
        svg.render(&lp);
    }
    const double cols[10] = {0, 23.5, 79.1, 117, 140.2, 162.8, 186.3, 208.9, 232.3, 254.9};
    const double widths[10] = {22, 54.1, 36.1, 22, 22, 22, 22, 22, 22, 22};
    const char *titles[] = {"Data",   "Operazione", "Banca",  "Fuori Cassa", "Entrate",
                            "Uscite", "Entrate",    "Uscite", "Cassa",       "Banca"};
    const int rows = int(s.rows.size());
    const int firstPage = int((190 - 10 - 26.5 - 6) / 4.5);
    const int perPage = int((190 - 26.5 - 6) / 4.5);
    const int rowPages = rows <= firstPage ? 1 : 1 + (rows - firstPage + perPage - 1) / perPage;
    const int lastRows = rows <= firstPage ? rows : rows - firstPage - (rowPages - 2) * perPage;
    const double lastTop = (rowPages == 1 ? 46.5 : 36.5) + lastRows * 4.5;
    const int pages = rowPages + (lastTop + 21.8 > 194 ? 1 : 0);
    const QString period = s.from + QStringLiteral(" - ") + s.to;
    const QString date = Formats::date(QDate::currentDate());
    auto text = [&](const QFont &f, double x, double y, double w, double h, int align,
                    const QString &t) {
        p.setFont(f);
        p.drawText(QRectF(mm(10 + x + 0.5), mm(10 + y + 0.3), mm(w - 1), mm(h - 0.6)), align, t);
    };
    int row = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        double y = 0;
        if (page == 0) {
            text(font("DejaVu Sans", 22, false), 0, 0, 277, 9.3, Qt::AlignHCenter, "Prima Nota");
            p.setPen(QPen(Qt::black, ReportUnits::fromPt(2)));
            p.drawLine(QPointF(mm(10), mm(19.6)), QPointF(mm(287), mm(19.6)));
            y = 10;
        }
        p.setPen(QPen(Qt::black, ReportUnits::fromPt(0.5)));
        text(b8, 0, y, 15, 4, Qt::AlignLeft, "Periodo :");
        text(b8, 0, y + 4.6, 15, 4, Qt::AlignLeft, "Banca :");
        p.setPen(QColor(128, 128, 128));
        text(f8, 15.4, y, 80, 4, Qt::AlignLeft, period);
        text(f8, 15, y + 4.6, 80, 4, Qt::AlignLeft, "Tutte");
        QPen dots(QColor(192, 192, 192), ReportUnits::fromPt(0.5), Qt::DotLine, Qt::FlatCap);
        p.setPen(dots);
        p.drawLine(QPointF(mm(10), mm(10 + y + 4.2)), QPointF(mm(105), mm(10 + y + 4.2)));
        p.setPen(QPen(Qt::black, ReportUnits::fromPt(0.5)));
        for (int g = 0; g < 3; ++g) {
            const double x = cols[4 + 2 * g];
            p.drawRect(QRectF(mm(10 + x), mm(10 + y + 9.5), mm(44.6), mm(5)));
            text(b10, x, y + 9.5, 44.6, 5, Qt::AlignCenter,
                 QLatin1String(g == 0   ? "CASSA"
                               : g == 1 ? "BANCA"
                                        : "SALDO"));
        }
        p.drawRect(QRectF(mm(10), mm(10 + y + 14.5), mm(277), mm(5)));
        for (int c = 0; c < 10; ++c)
            text(b10, cols[c], y + 14.5, widths[c], 5, Qt::AlignCenter, QLatin1String(titles[c]));
        text(b8, 0, y + 20, 80, 4.5, Qt::AlignLeft, "Riporti del periodo precedente :");
        text(f8, cols[3], y + 20, 22, 4.5, Qt::AlignRight, s.openingOffCash);
        text(f8, cols[8], y + 20, 22, 4.5, Qt::AlignRight, s.openingCash);
        text(f8, cols[9], y + 20, 22, 4.5, Qt::AlignRight, s.openingBank);
        p.drawLine(QPointF(mm(10), mm(10 + y + 25.8)), QPointF(mm(287), mm(10 + y + 25.8)));
        y += 26.5;
        const int count = page == 0 ? firstPage : perPage;
        for (int i = 0; i < count && row < rows; ++i, ++row) {
            const VTTotali::Row &r = s.rows.at(row);
            const double amounts[7] = {r.FuoriCassa, r.AvereC,     r.DareC,     r.AvereB,
                                       r.DareB,      r.SaldoCassa, r.SaldoBanca};
            text(f8, cols[0], y, 22, 4.5, Qt::AlignHCenter, Formats::date(r.Data));
            text(f8, cols[1], y, widths[1], 4.5, Qt::AlignLeft, r.OperazioneControparte);
            text(f8, cols[2], y, widths[2], 4.5, Qt::AlignLeft, r.Banca);
            for (int c = 0; c < 7; ++c)
                text(f8, cols[3 + c], y, 22, 4.5, Qt::AlignRight, Formats::money(amounts[c]));
            for (int c = 1; c < 10; ++c) {
                const double x = 10 + (cols[c - 1] + widths[c - 1] + cols[c]) / 2;
                p.drawLine(QPointF(mm(x), mm(10 + y)), QPointF(mm(x), mm(10 + y + 4.5)));
            }
            y += 4.5;
        }
        if (page == pages - 1) {
            p.drawLine(QPointF(mm(10), mm(10 + y + 0.5)), QPointF(mm(287), mm(10 + y + 0.5)));
            text(f8, 0, y + 1.5, 18.8, 4.5, Qt::AlignLeft, "MOVIMENTI : ");
            text(f8, 18.8, y + 1.5, 30, 4.5, Qt::AlignLeft, QString::number(s.totals.count));
            const double totals[7] = {s.totals.FuoriCassa, s.totals.AvereC, s.totals.DareC,
                                      s.totals.AvereB,     s.totals.DareB,  s.closingCash,
                                      s.closingBank};
            for (int c = 0; c < 7; ++c)
                text(f8, cols[3 + c], y + 1.5, 22, 4.5, Qt::AlignRight, Formats::money(totals[c]));
            text(b10, 146.8, y + 6.5, 80, 5.5, Qt::AlignRight, "SALDO TOTALE : ");
            text(b10, 228.8, y + 6.5, 48.2, 5.5, Qt::AlignRight, s.totalBalance);
        }
        p.drawImage(QRectF(mm(10), mm(194.8), mm(4.5 * logo.width() / logo.height()), mm(4.5)),
                    logo);
        text(link, 12.25, 185.2, 80, 4.5, Qt::AlignLeft, s.webAddress);
        text(f8, 98.5, 185.2, 80, 4.5, Qt::AlignHCenter,
             QStringLiteral("%1 di %2").arg(page + 1).arg(pages));
        text(f8, 237, 185.2, 40, 4.5, Qt::AlignRight, date);
    }
    return pages;
}

} // namespace

// The journal spreadsheet's row cells with QXmlStreamWriter alone: date, operation
// and counterpart, bank, the five amounts and the two balances.
void baselineSheet(const QString &path, const JournalReport::State &s)
{
    BenchSupport::BaselineSheet sheet(path);
    for (const VTTotali::Row &r : s.rows) {
        sheet.beginRow();
        sheet.date(r.Data);
        sheet.text(r.OperazioneControparte);
        sheet.text(r.Banca);
        for (double v :
             {r.FuoriCassa, r.AvereC, r.DareC, r.AvereB, r.DareB, r.SaldoCassa, r.SaldoBanca})
            sheet.number(v);
        sheet.endRow();
    }
}

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-jreport",
                                        BenchSupport::Application::Platform::OffscreenUnlessSet);
    const QString &folder = app.folder();
    const int entries = 10000;
    const JournalReport report(registerState(entries));

    // Warm the fonts and the PDF machinery once, for both sides alike.
    JournalReport(registerState(50)).writePdf(folder + "/warm.pdf");
    baselinePdf(folder + "/warm-base.pdf", registerState(50));

    const BenchSupport::EngineRun engine =
        BenchSupport::timeEnginePdf([&] { return report.journal(); }, folder + "/engine.pdf");
    int basePages = 0;
    const double base =
        seconds([&] { basePages = baselinePdf(folder + "/baseline.pdf", report.state()); });
    std::printf("Journal report PDF of %d entries: engine %.3f s (layout %.3f s, %d pages), "
                "baseline %.3f s (%d pages), ratio %.2f (target <= 2)\n",
                entries, engine.seconds, engine.layoutSeconds, engine.pages, base, basePages,
                engine.seconds / base);
    BenchSupport::printPdfSizes(folder);

    // "&Esporta in XLS" of the whole 200,000-entry journal, streamed row by row.
    {
        const int sheetEntries = 200000;
        const JournalReport whole(registerState(sheetEntries));
        const std::shared_ptr<Report> sheet = whole.spreadsheet();
        BenchSupport::PeakMemory::reset();
        const long rssBefore = BenchSupport::PeakMemory::kb("VmRSS:");
        const double engineSheet =
            seconds([&] { SpreadsheetWriter::write(*sheet, folder + "/journal.xls"); });
        const long peakAdded = BenchSupport::PeakMemory::kb("VmHWM:") - rssBefore;
        const double baseSheet =
            seconds([&] { baselineSheet(folder + "/journal-baseline.xls", whole.state()); });
        std::printf("Journal spreadsheet of %d entries: engine %.3f s, baseline %.3f s, "
                    "ratio %.2f (target <= 2); peak memory added %.1f MB (target < 100 MB)\n",
                    sheetEntries, engineSheet, baseSheet, engineSheet / baseSheet,
                    peakAdded / 1024.0);
    }

    // The preview as "&Stampa" opens it: from the report's state to its first page
    // painted on the screen.
    const BenchSupport::PreviewRun preview =
        BenchSupport::timePreview([&] { return report.journal(); });
    std::printf("Preview of %d entries (%d pages): first page shown after %.3f s, ratio "
                "%.2f of the 1 s target; a page repaint %.4f s\n",
                entries, preview.pages, preview.firstPage, preview.firstPage / 1.0,
                preview.repaint);
    return 0;
}
