// The journal report of the register window showing the whole journal of the shared
// mixed archive (200,000 entries, 10,000 contacts, 20,000 due dates), driven as the
// user drives it on the offscreen platform, each figure next to what it is measured
// against in the same run:
//   - "&Stampa": the time until the preview has painted its first page (the target
//     is 1 s), and the resident memory it adds to the register's, with its first page
//     up, with every page counted, and once it has closed;
//   - "Esporta in PDF" in that preview: time and peak memory above the register's,
//     against QPainter drawing the same texts at the same places on a QPdfWriter;
//   - the register's "&Esporta in XLS": against the same rows read from the archive
//     with one plain statement, their balances summed and the same cells written with
//     QXmlStreamWriter alone.
//
//   bench_journalreport [folder] [--entries N] [--no-pdf]   (default /tmp/taccuro-bench, the
//   archive of bench_register)

#include "benchsupport.h"
#include "formats/formats.h"
#include "journal/journalreport.h"
#include "journal/tfelencopnota.h"
#include "reports/reportpreview.h"
#include "reports/reportunits.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"
#include "widgets/datebox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <type_traits>

namespace {

using BenchSupport::seconds;

// The memory resident now, which can fall again, unlike the peak read from VmHWM for the PDF
// export.
double residentMb()
{
    return BenchSupport::PeakMemory::mb("VmRSS:");
}

const char *const kOperations[] = {"Incasso fattura", "Pagamento fornitore", "Bolletta luce",
                                   "Canone affitto",  "F24 imposte",         "Commissioni",
                                   "Stipendio",       "Versamento contanti"};
const char *const kParties[] = {"Rossi S.r.l.", "Bianchi S.p.A.", "", "Caffè Esposito"};
const char *const kBanks[] = {"Banca Intesa", "UniCredit", "", "Poste Italiane"};

// The journal report's texts, lines and pictures at their places, straight onto the
// PDF: fixed row heights, no measuring, no finishing pass.
int baselinePdf(const QString &path, const JournalReport::State &s)
{
    // The number of pages is worked out before anything is drawn, because each footer prints it
    // and a finished page cannot be reopened.
    QPdfWriter writer(path);
    writer.setResolution(int(ReportUnits::kDpi));
    // The sheet is given as 297 x 210 mm, already wide, so Portrait leaves it unturned. With no
    // margins in the layout, coordinates start at the paper's corner and the 10 mm margin is added
    // by hand below.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(297, 210), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    auto mm = [](double v) { return ReportUnits::fromMm(v); };
    auto font = [](const char *family, double pt, bool bold, bool underline = false) {
        QFont f{QString::fromLatin1(family)};
        // Sizes in pixels, converted by the same units as the positions.
        f.setPixelSize(ReportUnits::fontPixels(pt));
        f.setBold(bold);
        f.setUnderline(underline);
        return f;
    };
    const QFont f8 = font("Liberation Sans", 8, false), b8 = font("Liberation Sans", 8, true),
                b10 = font("Liberation Sans", 10, true),
                link = font("Liberation Sans", 8, false, true);
    QSvgRenderer svg(QStringLiteral(":/pictures/logo.svg"));
    // The logo is rasterised once at four times its size and the same image is drawn on each page.
    QImage logo(svg.defaultSize() * 4, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter lp(&logo);
        svg.render(&lp);
    }
    // Left edges and widths in mm from the left margin; the last column ends at 276.9, within the
    // 277 mm between the margins. The two arrays and the titles go by the same index.
    const double cols[10] = {0, 23.5, 79.1, 117, 140.2, 162.8, 186.3, 208.9, 232.3, 254.9};
    const double widths[10] = {22, 54.1, 36.1, 22, 22, 22, 22, 22, 22, 22};
    const char *titles[] = {"Data",   "Operazione", "Banca",  "Fuori Cassa", "Entrate",
                            "Uscite", "Entrate",    "Uscite", "Cassa",       "Banca"};
    const int rows = int(s.rows.size());
    // Of 190 mm of height, 26.5 go to the headings, 6 to the footer and, on the first page, 10 to
    // the title. At 4.5 mm a row that leaves 32 rows on the first page and 35 on the others.
    const int firstPage = int((190 - 10 - 26.5 - 6) / 4.5);
    const int perPage = int((190 - 26.5 - 6) / 4.5);
    // Rounded up, so a partly filled page counts. With 100 rows, 68 are left after the first page
    // and need two more: three pages, with 33 rows on the last.
    const int rowPages = rows <= firstPage ? 1 : 1 + (rows - firstPage + perPage - 1) / perPage;
    const int lastRows = rows <= firstPage ? rows : rows - firstPage - (rowPages - 2) * perPage;
    const double lastTop = (rowPages == 1 ? 46.5 : 36.5) + lastRows * 4.5;
    // The totals need 21.8 mm below the last row and above 194 mm. In the case of 100 rows the
    // last row ends at 36.5 + 33 * 4.5 = 185, so a fourth page is added that has only headings and
    // totals. Without rows there is still one page.
    const int pages = rowPages + (lastTop + 21.8 > 194 ? 1 : 0);
    const QString period = s.from + QStringLiteral(" - ") + s.to;
    const QString date = Formats::date(QDate::currentDate());
    // Callers give mm inside the margins; the 10 is added here. The box is narrowed by 0.5 mm on
    // either side and 0.3 mm above and below, so text stays off the lines and centred text stays
    // centred.
    auto text = [&](const QFont &f, double x, double y, double w, double h, int align,
                    const QString &t) {
        p.setFont(f);
        p.drawText(QRectF(mm(10 + x + 0.5), mm(10 + y + 0.3), mm(w - 1), mm(h - 0.6)), align, t);
    };
    int row = 0;
    for (int page = 0; page < pages; ++page) {
        // QPdfWriter opens with its first page ready, so a new one is asked for only from the
        // second on.
        if (page > 0)
            writer.newPage();
        double y = 0;
        if (page == 0) {
            text(font("DejaVu Sans", 22, false), 0, 0, 277, 9.3, Qt::AlignHCenter, "Prima Nota");
            p.setPen(QPen(Qt::black, ReportUnits::fromPt(2)));
            p.drawLine(QPointF(mm(10), mm(19.6)), QPointF(mm(287), mm(19.6)));
            // This offset has to agree with the 10 mm taken from firstPage and with the 46.5
            // against 36.5 in lastTop.
            y = 10;
        }
        p.setPen(QPen(Qt::black, ReportUnits::fromPt(0.5)));
        text(b8, 0, y, 15, 4, Qt::AlignLeft, "Periodo :");
        text(b8, 0, y + 4.6, 15, 4, Qt::AlignLeft, "Banca :");
        // Text takes the colour of the current pen, so the grey lasts until the black pen is set
        // again below.
        p.setPen(QColor(128, 128, 128));
        text(f8, 15.4, y, 80, 4, Qt::AlignLeft, period);
        text(f8, 15, y + 4.6, 80, 4, Qt::AlignLeft, "Tutte");
        QPen dots(QColor(192, 192, 192), ReportUnits::fromPt(0.5), Qt::DotLine, Qt::FlatCap);
        p.setPen(dots);
        p.drawLine(QPointF(mm(10), mm(10 + y + 4.2)), QPointF(mm(105), mm(10 + y + 4.2)));
        p.setPen(QPen(Qt::black, ReportUnits::fromPt(0.5)));
        for (int g = 0; g < 3; ++g) {
            // The groups start at columns 4, 6 and 8 and span two each: 22.6 mm to the next column
            // plus its 22 mm make 44.6.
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
        // `row` runs on from page to page while `i` counts the rows of this one; an added totals
        // page finds no rows left and draws none.
        for (int i = 0; i < count && row < rows; ++i, ++row) {
            const VTTotali::Row r = s.rows.row(row);
            // In the order of columns 3 to 9. The Avere amounts come before the Dare ones because
            // they stand under "Entrate", and they raise the balance.
            const double amounts[7] = {r.FuoriCassa, r.AvereC,     r.DareC,     r.AvereB,
                                       r.DareB,      r.SaldoCassa, r.SaldoBanca};
            text(f8, cols[0], y, 22, 4.5, Qt::AlignHCenter, Formats::date(r.Data));
            text(f8, cols[1], y, widths[1], 4.5, Qt::AlignLeft, r.OperazioneControparte);
            text(f8, cols[2], y, widths[2], 4.5, Qt::AlignLeft, r.Banca);
            for (int c = 0; c < 7; ++c)
                text(f8, cols[3 + c], y, 22, 4.5, Qt::AlignRight, Formats::money(amounts[c]));
            for (int c = 1; c < 10; ++c) {
                // The separator stands halfway between two columns: the first ends at 22 and the
                // second starts at 23.5, so the line is at 22.75 plus the margin.
                const double x = 10 + (cols[c - 1] + widths[c - 1] + cols[c]) / 2;
                p.drawLine(QPointF(mm(x), mm(10 + y)), QPointF(mm(x), mm(10 + y + 4.5)));
            }
            y += 4.5;
        }
        // Decided by the page number and not by the rows running out, so the totals are drawn
        // once, also when they have a page to themselves.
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
        // The width follows from the picture's proportions at 4.5 mm of height; starting the
        // product with 4.5 keeps the division from being a whole-number one.
        p.drawImage(QRectF(mm(10), mm(194.8), mm(4.5 * logo.width() / logo.height()), mm(4.5)),
                    logo);
        text(link, 12.25, 185.2, 80, 4.5, Qt::AlignLeft, s.webAddress);
        text(f8, 98.5, 185.2, 80, 4.5, Qt::AlignHCenter,
             QStringLiteral("%1 di %2").arg(page + 1).arg(pages));
        text(f8, 237, 185.2, 40, 4.5, Qt::AlignRight, date);
    }
    return pages;
}

// The register's spreadsheet cells, honestly: the rows read from the archive with one
// plain statement, the balances summed from the openings on, the same cells written.
int baselineSheet(TDM &dm, const QString &path)
{
    const QDate from = BenchSupport::kJournalFirstDay;
    const QDate to = BenchSupport::kJournalLastDay;
    // What the entries before the first day leave in cash and bank. With no such entries the sums
    // are NULL and the balances start from zero.
    Query open(*dm.TSTPNota,
               QStringLiteral("SELECT SUM(CASSAAVERE) - SUM(CASSADARE), "
                              "SUM(BANCAAVERE) - SUM(BANCADARE) FROM TPNOTA WHERE DATA < ?"));
    open.bindAll({from});
    open.execute();
    double cash = 0, bank = 0;
    if (open.next()) {
        cash = open.value(0).toDouble();
        bank = open.value(1).toDouble();
    }
    // The order matters: the balances are running sums, so each row depends on those before it,
    // and the ID settles the order within a day.
    Query q(*dm.TSTPNota, QStringLiteral("SELECT DATA, DESCRIZIONE, CONTROPARTE, BANCA, "
                                         "FUORICASSA, CASSAAVERE, CASSADARE, BANCAAVERE, "
                                         "BANCADARE FROM TPNOTA WHERE DATA BETWEEN ? AND ? "
                                         "ORDER BY DATA, ID"));
    q.bindAll({from, to});
    q.execute();
    BenchSupport::BaselineSheet sheet(path);
    int rows = 0;
    while (q.next()) {
        const double amounts[5] = {q.value(4).toDouble(), q.value(5).toDouble(),
                                   q.value(6).toDouble(), q.value(7).toDouble(),
                                   q.value(8).toDouble()};
        // Off-cash, amounts[0], is written but stays out of both balances. A cash balance of 100
        // with 50 in and 20 out becomes 130 on this row.
        cash += amounts[1] - amounts[2];
        bank += amounts[3] - amounts[4];
        sheet.beginRow();
        sheet.date(q.value(0).toDate());
        sheet.text(q.value(1).toString() + QStringLiteral(" - ") + q.value(2).toString());
        sheet.text(q.value(3).toString());
        for (double v : amounts)
            sheet.number(v);
        sheet.number(cash);
        sheet.number(bank);
        sheet.endRow();
        ++rows;
    }
    return rows;
}

// The register window with the whole journal typed into "Dal :" and "Al :".
struct Register
{
    std::unique_ptr<TFElencoPNota> w = std::make_unique<TFElencoPNota>();

    // The dates go in as key presses, eight digits each as ddMMyyyy, after selecting what the box
    // held so that they replace it. The boxes are found by object name, which has to match the
    // window's.
    Register()
    {
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
        auto *from = w->findChild<DateBox *>(QStringLiteral("fromBox"));
        auto *to = w->findChild<DateBox *>(QStringLiteral("toBox"));
        to->setFocus();
        to->selectAll();
        QTest::keyClicks(to, BenchSupport::kJournalLastDay.toString(QStringLiteral("ddMMyyyy")));
        from->setFocus();
        from->selectAll();
        QTest::keyClicks(from, BenchSupport::kJournalFirstDay.toString(QStringLiteral("ddMMyyyy")));
        // Lets pending events run, so that a caller measures a window that has settled.
        QCoreApplication::processEvents();
    }
    void click(const char *name)
    {
        // Click() runs the button's handlers before it returns, so a caller can time this call as
        // the whole action.
        w->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }
};

// The end of the first paint of the preview's page after the clock started: the
// first event of any kind that follows it.
class FirstPaint final : public QObject
{
public:
    // Only a reference to the clock is kept: it may be started after this object is made, but has
    // to outlive it.
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    // Negative until the paint has been seen; main waits on that.
    double seconds = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool pagePaint =
            event->type() == QEvent::Paint && watched->objectName() == QLatin1String("pageView");
        // An event filter is called before the event is delivered, so at the paint event itself
        // nothing is drawn yet. The time is taken at the next event that is not a paint of the
        // page, and only once, since `seconds` is then no longer negative.
        if (m_painted && seconds < 0 && !pagePaint)
            seconds = m_clock.nsecsElapsed() / 1e9;
        m_painted = m_painted || pagePaint;
        // The event is passed on; returning true would swallow it.
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    bool m_painted = false;
};

// A preview that counts its pages while it is up says when it has them all.
template <typename P> auto counted(P &p, int) -> decltype(p.pagesCounted())
{
    return p.pagesCounted();
}
// The fallback for a preview type without pagesCounted(). The argument 0 is an int and prefers the
// overload above, which drops out when the method does not exist; this one then answers true and
// the waiting loop ends at once.
template <typename P> bool counted(P &, long)
{
    return true;
}

// Runs `look` on the preview once it is up, then closes it.
void whenPreviewUp(const std::function<void(ReportPreview &)> &look)
{
    // To be called before the click that opens the preview: that click does not return while the
    // modal window is up, and the timer fires inside its event loop. `look` is copied into the
    // handler, but whatever it refers to has to live until the preview closes.
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, look] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        // Stopped before `look`, which runs events itself and would otherwise let the timer start
        // it a second time.
        timer->stop();
        look(*preview);
        // Closing the preview is what lets the click that opened it return.
        preview->reject();
        // Not deleted directly, because this code is running inside the timer's own signal.
        timer->deleteLater();
    });
    timer->start();
}

} // namespace

int main(int argc, char **argv)
{
    // "--no-pdf": the PDF export and its baseline left out (minutes on a million rows).
    bool withPdf = true;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--no-pdf") == 0) {
            withPdf = false;
            // The arguments after the option move down one place, so Application sees only the
            // others: "/tmp/x --no-pdf --entries 5" becomes "/tmp/x --entries 5".
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    const std::unique_ptr<TDM> opened = BenchSupport::openJournalArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    auto &user = static_cast<ScriptedDialogs &>(dm.dialogs());
    // Hands freed heap memory back to the system, so that the resident figure is closer to what is
    // really in use; done again before the register's own reading.
    malloc_trim(0);
    const double start = residentMb();
    Register reg;
    QCoreApplication::processEvents();
    malloc_trim(0);
    // The zero point for the memory figures of the preview and of the PDF export.
    const double registerMb = residentMb();
    std::printf("resident memory: %.0f MB before the register, %.0f MB with the whole "
                "journal shown (%d rows)\n",
                start, registerMb, reg.w->rowSet().size());

    // "&Stampa": the preview of the whole journal.
    QElapsedTimer clock;
    // Made and installed before the clock starts, so that the filter is in place when the preview
    // first paints.
    FirstPaint paint(clock);
    qApp->installEventFilter(&paint);
    double firstPageMb = 0, countedMb = 0, countSeconds = 0, pdfSeconds = 0, pdfPeakMb = 0;
    double findSeconds = 0;
    int pages = 0, hits = 0;
    whenPreviewUp([&](ReportPreview &preview) {
        // The preview may be visible before its page is painted, so events are run until the
        // filter has its time.
        while (paint.seconds < 0)
            QCoreApplication::processEvents();
        firstPageMb = residentMb() - registerMb;
        QElapsedTimer t;
        t.start();
        while (!counted(preview, 0))
            QCoreApplication::processEvents();
        // This second clock started only after the first paint, so that time is added to count
        // from the click.
        countSeconds = t.nsecsElapsed() / 1e9 + paint.seconds;
        pages = preview.pageCount();
        countedMb = residentMb() - registerMb;
        findSeconds = seconds([&] { hits = preview.find(QStringLiteral("Rossi")); });
        preview.find(QString());
        user.fileAnswers << folder + QStringLiteral("/journal.pdf");
        // The peak is reset here so that it covers the export and not the counting or the search
        // before it.
        BenchSupport::PeakMemory::reset();
        if (withPdf)
            pdfSeconds = seconds([&] { preview.findChild<QAction *>("exportPdf")->trigger(); });
        pdfPeakMb = BenchSupport::PeakMemory::mb("VmHWM:") - registerMb;
    });
    clock.start();
    // Returns only after the handler above has measured and closed the preview, so the values it
    // fills in are ready from here on.
    reg.click("BStampa");
    // The filter is finished with here; the events of the later exports do not pass through it.
    qApp->removeEventFilter(&paint);
    QCoreApplication::processEvents();
    const double closedMb = residentMb() - registerMb;
    std::printf("Preview of the whole journal (%d pages): first page painted after %.3f s, "
                "ratio %.2f of the 1 s target; every page counted after %.3f s; find "
                "\"Rossi\" %.3f s (%d hits)\n",
                pages, paint.seconds, paint.seconds / 1.0, countSeconds, findSeconds, hits);
    std::printf("  memory above the register's: %.0f MB with the first page, %.0f MB with "
                "every page counted, %.0f MB after closing (target <= 100 MB)\n",
                firstPageMb, countedMb, closedMb);

    // The same pages straight onto a QPdfWriter.
    const JournalReport report = reg.w->report();
    int drawnPages = 0;
    if (withPdf) {
        const double pdfBase = seconds([&] {
            drawnPages =
                baselinePdf(folder + QStringLiteral("/journal-baseline.pdf"), report.state());
        });
        // The sizes are shifted to whole megabytes, rounded down: a file of 1.9 MB prints as 1.
        std::printf("PDF export of the whole journal from the preview: %.3f s, baseline %.3f s "
                    "(%d pages), ratio %.2f; peak memory above the register's %.0f MB (target "
                    "<= 300 MB); sizes %lld MB, baseline %lld MB\n",
                    pdfSeconds, pdfBase, drawnPages, pdfSeconds / pdfBase, pdfPeakMb,
                    QFileInfo(folder + QStringLiteral("/journal.pdf")).size() >> 20,
                    QFileInfo(folder + QStringLiteral("/journal-baseline.pdf")).size() >> 20);
    }

    // "&Esporta in XLS" of the register (the name gets ".xls" appended).
    std::vector<double> sheet, sheetBase;
    int rows = 0;
    for (int i = 0; i < 3; ++i) {
        // The file name is queued before the click, ready for when the export asks for one.
        user.fileAnswers << folder + QStringLiteral("/journal");
        sheet.push_back(seconds([&] { reg.click("BEsporta"); }));
        // Export and baseline take turns in each round, so a slow spell of the machine does not
        // weigh on one side alone; the medians of three are compared.
        sheetBase.push_back(
            seconds([&] { rows = baselineSheet(dm, folder + "/journal-baseline.xls"); }));
    }
    const double sheetS = BenchSupport::median(sheet), sheetBaseS = BenchSupport::median(sheetBase);
    std::printf("Journal spreadsheet of %d rows from the register: %.3f s, baseline %.3f s, "
                "ratio %.2f (target <= 2); sizes %lld MB, baseline %lld MB\n",
                rows, sheetS, sheetBaseS, sheetS / sheetBaseS,
                QFileInfo(folder + QStringLiteral("/journal.xls")).size() >> 20,
                QFileInfo(folder + QStringLiteral("/journal-baseline.xls")).size() >> 20);
    // Errors raised along the way were collected by the scripted dialogs, so they are printed here
    // with the figures they may have spoiled.
    if (!user.errors.isEmpty())
        std::printf("messages: %s\n", qPrintable(user.errors.join(QStringLiteral(" | "))));
    return 0;
}
