// The printed schedule on a real archive: printed from "Elenco  Scadenze" with its
// period and quick search, written as PDF and read back with poppler's pdftotext
// and pdftoppm: titles, variables, rows, the crossed boxes, the total against the
// grid's footer and the page numbers.

#include "duedates/repscadenze.h"
#include "duedates/tfelencoscadenze.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportunits.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/pdftools.h"
#include "support/previewcatcher.h"
#include "support/printcheck.h"
#include "support/typing.h"
#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The darkest grey level within `radius` pixels of `at`.
int darkest(const QImage &image, QPoint at, int radius)
{
    int level = 255;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y))
                level = qMin(level, qGray(image.pixel(x, y)));
    return level;
}

const QString kLongDescription = QStringLiteral(
    "Rata del mutuo per il capannone di via dell'Industria, con l'adeguamento del tasso "
    "concordato con la banca a febbraio e la quota di assicurazione sull'immobile che "
    "quest'anno va pagata insieme alla rata: ultimaParola");

} // namespace

class RepScadenzeTest : public ArchiveFixture
{
protected:
    void TearDown() override
    {
        m_window.reset();
        ArchiveFixture::TearDown();
    }
    void addDueDate(int id, const QString &description, const QDate &date, int completed,
                    double amount, const QVariant &counterpart = {})
    {
        exec(archive(),
             "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {id, description, counterpart, date, completed, amount});
    }
    TFElencoScadenze *openSchedule(const QDate &from, const QDate &to)
    {
        openSession();
        m_window = std::make_unique<TFElencoScadenze>();
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->periodTo()->setDate(QDate(9999, 12, 31));
        m_window->periodFrom()->setDate(from);
        m_window->periodTo()->setDate(to);
        return m_window.get();
    }
    QStringList shownDescriptions() const
    {
        QStringList out;
        DataGrid *grid = m_window->panel()->grid();
        for (int r = 0; r < grid->rows(); ++r)
            out << grid->model()->index(r, 1).data().toString();
        return out;
    }
    std::shared_ptr<const Report> print()
    {
        PreviewCatcher previews;
        m_window->printButton()->click();
        if (previews.reports.size() != 1) {
            ADD_FAILURE() << "no single preview opened";
            return {};
        }
        EXPECT_EQ(previews.parents[0], m_window.get());
        return previews.reports[0];
    }
    QString pdf(const std::shared_ptr<const Report> &report, const QString &name)
    {
        const QString path = QDir(folder()).filePath(name);
        EXPECT_TRUE(PdfWriter::write(report, path).ok);
        return path;
    }

    std::unique_ptr<TFElencoScadenze> m_window;
};

// Thirty instalments of March, some completed, found by the quick search: two
// landscape pages with the column titles on each, the rows in the grid's order, a
// crossed box for each completed one, the total equal to the grid's footer.
TEST_F(RepScadenzeTest, PrintsTheRowsShownWithBoxesTotalAndPageNumbers)
{
    const QDate march(2024, 3, 1);
    for (int i = 0; i < 29; ++i)
        addDueDate(i + 1, QStringLiteral("Rata %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   march.addDays(i), i % 4 == 1 ? 1 : 0, 100.25 + i * 10.5,
                   i == 0 ? QVariant("Banca Popolare") : QVariant());
    addDueDate(40, kLongDescription, march.addDays(2), 1, 1234.56, "Banca Agricola");
    addDueDate(41, "Bolletta luce", march.addDays(3), 0, 80);    // not found by "rata"
    addDueDate(42, "Rata di aprile", QDate(2024, 4, 1), 0, 500); // after the period
    TFElencoScadenze *w = openSchedule(march, QDate(2024, 3, 31));
    w->hideCompleted()->setChecked(false);
    typeText(w->quickSearch(), "rata");
    const QStringList shown = shownDescriptions();
    ASSERT_EQ(shown.size(), 30);

    const auto report = print();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->variable("Period").toString(), "01/03/2024 - 31/03/2024");
    EXPECT_EQ(report->variable("Filtro").toString(), "rata");
    const ReportLayout &layout = report->layouts.at(0);
    EXPECT_EQ(layout.page.sizeMm(), QSizeF(297, 210));
    ASSERT_EQ(layout.data->rowCount(), 30);

    const QString file = pdf(report, "schedule.pdf");
    const QStringList pages = PdfTools::foldedPages(file);
    ASSERT_EQ(pages.size(), 2);
    const QString all = pages.join(' ');
    EXPECT_TRUE(pages[0].startsWith("Elenco Scadenze Periodo : 01/03/2024 - 31/03/2024 "
                                    "Filtro : rata Data Descrizione Controparte Importo Comp."))
        << pages[0].left(200).toStdString();
    EXPECT_TRUE(pages[1].startsWith("Data Descrizione Controparte Importo Comp."));
    EXPECT_FALSE(pages[1].contains("Elenco Scadenze"));
    EXPECT_TRUE(pages[0].contains("Pagina 1 Di 2"));
    EXPECT_TRUE(pages[1].contains("Pagina 2 Di 2"));
    EXPECT_TRUE(pages[0].contains("www.taccuro.it"));
    EXPECT_TRUE(all.contains("01/03/2024 Rata 01 Banca Popolare " + Formats::money(100.25)));
    EXPECT_TRUE(all.contains("ultimaParola")); // the long description printed whole
    EXPECT_FALSE(all.contains("Bolletta"));
    EXPECT_FALSE(all.contains("aprile"));
    // The grid's order (by date), row by row.
    qsizetype at = 0;
    for (const QString &description : shown) {
        const qsizetype found = all.indexOf(description.left(20), at);
        EXPECT_GT(found, at - 1) << description.toStdString();
        at = qMax(at, found);
    }
    const QString footerSum = w->panel()->footer()->text(3);
    EXPECT_EQ(footerSum, Formats::money(1234.56 + 29 * 100.25 + 10.5 * (28 * 29 / 2)));
    EXPECT_TRUE(pages[1].contains("Totale Scadenze: " + footerSum)) << footerSum.toStdString();
    EXPECT_EQ(all.count("Totale Scadenze: "), 1);

    // The boxes as laid out, and as drawn in the PDF: crossed exactly where the row
    // is completed.
    const LaidOutReport laid = ReportLayouter::layout(report);
    ASSERT_EQ(laid.pageCount(), 2);
    const int dpi = 150;
    int boxes = 0;
    int crossed = 0;
    for (int p = 0; p < 2; ++p) {
        const QImage image =
            PdfTools::pageImage(file, p + 1, QStringLiteral("repscadenze-%1").arg(p + 1), dpi);
        ASSERT_FALSE(image.isNull());
        for (const PlacedItem &placed : laid.pages[p].items) {
            if (placed.item->kind != ReportItem::Kind::Custom)
                continue;
            ++boxes;
            const QRectF mm(ReportUnits::toMm(placed.rect.x()), ReportUnits::toMm(placed.rect.y()),
                            ReportUnits::toMm(placed.rect.width()),
                            ReportUnits::toMm(placed.rect.height()));
            EXPECT_NEAR(mm.x(), 10 + 269.5, 0.01);
            EXPECT_NEAR(mm.width(), 3, 0.01);
            EXPECT_NEAR(mm.height(), 3, 0.01);
            const bool completed = layout.data->value(placed.row, 4).toInt() != 0;
            crossed += completed;
            const auto px = [dpi](double v) { return qRound(v / 25.4 * dpi); };
            const QPoint centre(px(mm.center().x()), px(mm.center().y()));
            const QPoint frameLeft(px(mm.left()), centre.y());
            EXPECT_LT(darkest(image, frameLeft, 1), 128) << "row " << placed.row;
            if (completed)
                EXPECT_LT(darkest(image, centre, 1), 128) << "row " << placed.row;
            else
                EXPECT_GT(darkest(image, centre, 3), 230) << "row " << placed.row;
        }
    }
    EXPECT_EQ(boxes, 30);
    EXPECT_EQ(crossed, 8); // seven instalments and the mortgage
}

// A description that wraps grows its row: the rule under it moves down and the next
// row starts below it.
TEST_F(RepScadenzeTest, LongDescriptionGrowsItsRow)
{
    const QDate day(2024, 5, 10);
    addDueDate(1, "Prima", day, 0, 10);
    addDueDate(2, kLongDescription, day.addDays(1), 0, 20, "Banca Agricola");
    addDueDate(3, "Terza", day.addDays(2), 0, 30);
    openSchedule(day, day.addDays(2));
    const auto report = print();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->variable("Filtro").toString(), QString());
    const LaidOutReport laid = ReportLayouter::layout(report);
    ASSERT_EQ(laid.pageCount(), 1);
    double tops[3] = {};
    double descriptionBottom = 0;
    double ruleOfGrown = 0;
    for (const PlacedItem &placed : laid.pages[0].items) {
        if (placed.row < 0)
            continue;
        const double top = ReportUnits::toMm(placed.rect.top());
        if (placed.item->text == "DATA")
            tops[placed.row] = top;
        if (placed.row == 1 && placed.item->text == "DESCRIZIONE") {
            EXPECT_GE(placed.lines.size(), 2);
            descriptionBottom = ReportUnits::toMm(placed.rect.bottom());
        }
        if (placed.row == 1 && placed.item->kind == ReportItem::Kind::Line)
            ruleOfGrown = top;
    }
    EXPECT_NEAR(tops[0], 10 + 25 + 7, 0.01); // margin, title, column titles
    EXPECT_NEAR(tops[1] - tops[0], 7, 0.01);
    EXPECT_GT(tops[2] - tops[1], 7 + 3);
    EXPECT_GE(ruleOfGrown, descriptionBottom - 0.01);
    EXPECT_NEAR(tops[2] - ruleOfGrown, 2, 0.01);
    const QString text = PdfTools::foldedPages(pdf(report, "grown.pdf")).value(0);
    EXPECT_TRUE(text.contains("Filtro : Data")); // an empty search prints nothing
    EXPECT_TRUE(text.contains("ultimaParola"));
    EXPECT_TRUE(text.contains("Totale Scadenze: " + Formats::money(60)));
    EXPECT_TRUE(text.contains("Pagina 1 Di 1"));
}

// IMPORTO is single precision: 12.345,67 is held as 12.345,669921875. Added as
// doubles, 2,000 of them drift 16 cents below what the rows show; the footer and the
// printed total are the sum of the amounts as shown.
TEST_F(RepScadenzeTest, TotalsAreTheSumOfTheAmountsAsShown)
{
    exec(archive(), "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
                    "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
                    "VALUES (:I, 'Rata', '2024-03-15', 0, 12345.67); I = I + 1; END END");
    TFElencoScadenze *w = openSchedule(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(w->panel()->grid()->rows(), 2000);
    ASSERT_EQ(w->panel()->grid()->model()->index(0, 3).data().toString(), Formats::money(12345.67));
    const QString expected = Formats::money(24691340.00);
    EXPECT_EQ(w->panel()->footer()->text(3), expected);

    const auto report = print();
    ASSERT_TRUE(report);
    QStringList totals;
    for (const ReportBand &band : report->layouts.at(0).bands)
        for (const ReportItem &item : band.items)
            if (item.text.startsWith(QLatin1String("Totale Scadenze: ")))
                totals << item.text;
    EXPECT_EQ(totals, QStringList{"Totale Scadenze: " + expected});
}

// Printed through QPrinter, the landscape schedule lies wide as its PDF does, with the
// same text.
TEST_F(RepScadenzeTest, PrintoutLiesWideAsThePdf)
{
    for (int i = 0; i < 40; ++i)
        addDueDate(i + 1, QStringLiteral("Rata %1").arg(i + 1), QDate(2024, 3, 1).addDays(i % 28),
                   0, 100.25 + i, QVariant());
    openSchedule(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const auto report = print();
    ASSERT_TRUE(report);
    PrintCheck::expectPrintoutEqualsExport(report, *user, folder(), true);
}
