// The preview window over the engine's pages: navigation, zoom, find with its
// highlight, page set-up, printing and the two exports through the scripted user.

#include "reports/pagesetupdialog.h"
#include "reports/pdfwriter.h"
#include "reports/reportpreview.h"
#include "reports/reportunits.h"
#include "samplereport.h"
#include "store/tdm.h"
#include "support/pdftools.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_shared<ScriptedDialogs>();
        dm = std::make_unique<TDM>(m_dir.path(), user);
    }
    void trigger(ReportPreview &p, const char *name)
    {
        QAction *a = p.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDialogs> user;
    std::unique_ptr<TDM> dm;
};

int countColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

QRect pixels(const QRectF &units, double dpi)
{
    const double s = dpi / ReportUnits::kDpi;
    return QRectF(units.topLeft() * s, units.size() * s).toAlignedRect();
}

} // namespace

TEST_F(Preview, NavigatesAndZooms)
{
    ReportPreview preview(Sample::report(120));
    preview.resize(1000, 700);
    preview.show();
    ASSERT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_TRUE(preview.outlinePanel()->isHidden());
    trigger(preview, "nextPage");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "lastPage");
    EXPECT_EQ(preview.currentPage(), 2);
    trigger(preview, "nextPage");
    EXPECT_EQ(preview.currentPage(), 2);
    trigger(preview, "previousPage");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "firstPage");
    EXPECT_EQ(preview.currentPage(), 0);
    auto *box = preview.findChild<QSpinBox *>("pageBox");
    box->setValue(3);
    EXPECT_EQ(preview.currentPage(), 2);
    preview.setCurrentPage(1);
    EXPECT_EQ(box->value(), 2);

    QWidget *view = preview.findChild<QWidget *>("pageView");
    trigger(preview, "fitWidth");
    const double width = preview.zoom();
    const int shownWidth = view->width();
    trigger(preview, "fitPage");
    const double page = preview.zoom();
    EXPECT_LT(page, width); // an upright page in a wide window
    EXPECT_LT(view->height(), preview.findChild<QWidget *>("pages")->height());
    trigger(preview, "zoomIn");
    EXPECT_NEAR(preview.zoom(), page * 1.25, 1e-9);
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::Fixed);
    trigger(preview, "zoomOut");
    trigger(preview, "zoomOut");
    EXPECT_NEAR(preview.zoom(), page / 1.25, 1e-9);
    EXPECT_LT(view->width(), shownWidth);
    for (int i = 0; i < 40; ++i)
        preview.zoomIn();
    EXPECT_LE(preview.zoom(), 8.0);
}

TEST_F(Preview, FindHighlightsEveryHitAndMovesBetweenThem)
{
    ReportPreview preview(Sample::report(120));
    preview.show();
    const QImage before = preview.renderPage(1, 96);
    // "Fornitore 7", "Fornitore 70".."79": 11 hits over pages 1 and 2.
    ASSERT_EQ(preview.find(QStringLiteral("fornitore 7")), 11);
    const auto &hits = preview.hits();
    EXPECT_EQ(preview.currentHit(), 0);
    EXPECT_EQ(preview.currentPage(), hits[0].page);
    preview.findNext();
    EXPECT_EQ(preview.currentHit(), 1);
    EXPECT_EQ(preview.currentPage(), 1) << "Fornitore 70 is on the second page";
    const QRect hit = pixels(ReportRenderer::hitRect(preview.laidOut(), hits[1]), 96);
    const QImage after = preview.renderPage(1, 96);
    const QColor current(255, 152, 0);
    EXPECT_GT(countColour(after, hit, current), hit.width() * hit.height() / 4);
    EXPECT_EQ(countColour(before, hit, current), 0);
    // The other hits of the page are marked too, in the lighter colour.
    const QRect other = pixels(ReportRenderer::hitRect(preview.laidOut(), hits[2]), 96);
    EXPECT_GT(countColour(after, other, QColor(255, 235, 59)), 0);
    preview.findPrevious();
    preview.findPrevious();
    EXPECT_EQ(preview.currentHit(), 10) << "wraps round to the last hit";
    EXPECT_EQ(preview.find(QStringLiteral("inesistente")), 0);
    EXPECT_EQ(preview.currentHit(), -1);
}

TEST_F(Preview, PageSetupLaysTheReportOutAgain)
{
    ReportPreview preview(Sample::report(120));
    PageSetupDialog dialog(preview.pageSetup());
    dialog.findChild<QComboBox *>("orientation")->setCurrentIndex(1); // "Orizzontale"
    const auto spins = dialog.findChildren<QDoubleSpinBox *>();
    ASSERT_EQ(spins.size(), 4);
    spins[1]->setValue(25); // top margin
    const PageSetup setup = dialog.pageSetup();
    EXPECT_EQ(setup.orientation, QPageLayout::Landscape);
    preview.applyPageSetup(setup);
    ASSERT_EQ(preview.pageCount(), 4); // 3 upright
    EXPECT_NEAR(preview.laidOut().pages[0].sizeMm.width(), 297, 0.1);
    EXPECT_NEAR(preview.laidOut().pages[0].sizeMm.height(), 210, 0.1);
    // The title starts below the new top margin.
    const PlacedItem &title = preview.laidOut().pages[0].items[0];
    EXPECT_NEAR(ReportUnits::toMm(title.rect.top()), 25, 0.01);
    EXPECT_EQ(preview.laidOut().linesOf(3, preview.laidOut().pages[3].items.back()),
              QStringList{"02/04/2024"});
    const auto footer = std::find_if(
        preview.laidOut().pages[3].items.begin(), preview.laidOut().pages[3].items.end(),
        [](const PlacedItem &p) { return p.item->text.startsWith("[Page#]"); });
    EXPECT_EQ(preview.laidOut().linesOf(3, *footer), QStringList{"4 di 4"});
}

TEST_F(Preview, PrintoutAndPdfShowTheSamePages)
{
    ReportPreview preview(Sample::report(120));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("stampa.pdf"));
    preview.print(printer);
    ASSERT_TRUE(PdfWriter::write(preview.laidOut(), file("export.pdf")).ok);
    const PdfTools::Run printed = PdfTools::run("pdftotext", {"-layout", file("stampa.pdf"), "-"});
    const PdfTools::Run exported = PdfTools::run("pdftotext", {"-layout", file("export.pdf"), "-"});
    ASSERT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.out.count('\f'), 3);
    EXPECT_EQ(printed.out, exported.out);
}

TEST_F(Preview, ExportsAskTheirNamesAndReportFailures)
{
    ReportPreview preview(Sample::report(40, true));
    EXPECT_FALSE(preview.outlinePanel()->isHidden());
    EXPECT_EQ(preview.outlinePanel()->topLevelItemCount(), 1);
    user->fileAnswers << file("registro") << file("foglio") << QString()
                      << file("manca/registro.pdf");
    trigger(preview, "exportPdf");
    trigger(preview, "exportXls");
    EXPECT_TRUE(QFile::exists(file("registro.pdf")));
    EXPECT_TRUE(QFile::exists(file("foglio.xls")));
    EXPECT_EQ(user->fileQuestions, (QStringList{"Esporta in PDF", "Esporta in XLS"}));
    EXPECT_FALSE(preview.exportPdf()); // cancelled: nothing said
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_FALSE(preview.exportPdf());
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].startsWith("Impossibile scrivere il file"))
        << user->errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(file("manca/registro.pdf")));
}

// With TACCURO_REPORTS_SHOTS set to a folder: the preview with a find hit as the
// screen shows it, and a sample PDF, to look at.
TEST_F(Preview, ShotsToLookAt)
{
    const QString folder = qEnvironmentVariable("TACCURO_REPORTS_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TACCURO_REPORTS_SHOTS not set";
    QDir().mkpath(folder);
    auto report = Sample::report(120, true);
    ASSERT_TRUE(PdfWriter::write(report, folder + "/sample.pdf").ok);
    ReportPreview preview(report);
    preview.resize(1200, 850);
    preview.show();
    QTest::qWait(200);
    preview.find(QStringLiteral("giustificata"));
    QTest::qWait(500);
    preview.grab().save(folder + "/preview.png");
    QApplication::primaryScreen()->grabWindow(0).save(folder + "/screen.png");
}
