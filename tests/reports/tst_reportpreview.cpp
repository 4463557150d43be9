// The preview window over the engine's pages: navigation, zoom, find with its
// highlight, page set-up, printing and the two exports through the scripted user.

#include "reports/pagesetupdialog.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// Each test gets its own folder and its own scripted user, which gives the answers queued
// beforehand and records what it was asked and told.
class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_shared<ScriptedDialogs>();
        dm = std::make_unique<TDM>(m_dir.path(), user);
    }
    // Finds the action by its object name, so the tests depend on those names and not on menu
    // texts. A failed ASSERT leaves this helper only: the test is marked as failed but goes on
    // after the call.
    void trigger(ReportPreview &p, const char *name)
    {
        QAction *a = p.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Gives a path inside the test's folder without creating anything there.
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Members are destroyed in reverse order, so the folder, declared first, goes last, after the
    // dm that was opened on it.
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDialogs> user;
    std::unique_ptr<TDM> dm;
};

// Counts exact matches, so pixels blended at the edges of letters are not included. The area is
// first cut to the image, which keeps the reads within bounds; an area wholly outside gives 0.
int countColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Turns the report's units into pixels at the given resolution. With 1200 units to the inch, 96
// dpi gives a factor of 0.08, so 1200 units become 96 pixels. The result is rounded outwards and
// takes in pixels that are partly covered.
QRect pixels(const QRectF &units, double dpi)
{
    const double s = dpi / ReportUnits::kDpi;
    return QRectF(units.topLeft() * s, units.size() * s).toAlignedRect();
}

} // namespace

// Goes through the actions and the page box, which have to agree on the current page, then through
// the two fitting modes and the fixed zoom steps.
TEST_F(Preview, NavigatesAndZooms)
{
    ReportPreview preview(Sample::report(120), *user);
    preview.resize(1000, 700);
    preview.show();
    ASSERT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_TRUE(preview.outlinePanel()->isHidden());
    trigger(preview, "nextPage");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "lastPage");
    EXPECT_EQ(preview.currentPage(), 2);
    // On the last page the action has no page to go to and has to leave the current one as it is.
    trigger(preview, "nextPage");
    EXPECT_EQ(preview.currentPage(), 2);
    trigger(preview, "previousPage");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "firstPage");
    EXPECT_EQ(preview.currentPage(), 0);
    // The box counts from 1 and currentPage() from 0: entering 3 shows page 2, and setting page 1
    // makes the box show 2. Both directions are checked, since each side has to follow the other.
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
    // With the whole page fitted, the page view has to be lower than the scroll area around it.
    EXPECT_LT(view->height(), preview.findChild<QWidget *>("pages")->height());
    trigger(preview, "zoomIn");
    // A step multiplies the zoom by 1.25 and leaves the fitting mode for a fixed zoom, which a
    // later change of the window's size should not undo.
    EXPECT_NEAR(preview.zoom(), page * 1.25, 1e-9);
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::Fixed);
    trigger(preview, "zoomOut");
    trigger(preview, "zoomOut");
    // One step in and two out leave the fitted zoom divided by 1.25 once.
    EXPECT_NEAR(preview.zoom(), page / 1.25, 1e-9);
    EXPECT_LT(view->width(), shownWidth);
    // Forty steps of 1.25 would multiply the zoom by more than 7000, so the limit of 8 is certain
    // to be reached.
    for (int i = 0; i < 40; ++i)
        preview.zoomIn();
    EXPECT_LE(preview.zoom(), 8.0);
}

// The search ignores case and matches inside longer words, which is how "fornitore 7" also finds
// the rows from 70 to 79. The current hit and the other hits have different colours, and moving on
// from either end wraps round.
TEST_F(Preview, FindHighlightsEveryHitAndMovesBetweenThem)
{
    ReportPreview preview(Sample::report(120), *user);
    preview.show();
    // Drawn before the search, as the picture to compare with: it proves that the highlight colour
    // comes from the hit and not from the report itself.
    const QImage before = preview.renderPage(1, 96);
    // "Fornitore 7", "Fornitore 70".."79": 11 hits over pages 1 and 2.
    ASSERT_EQ(preview.find(QStringLiteral("fornitore 7")), 11);
    // This refers to the preview's own list, so it is read before the next find() replaces the
    // hits.
    const auto &hits = preview.hits();
    EXPECT_EQ(preview.currentHit(), 0);
    EXPECT_EQ(preview.currentPage(), hits[0].page);
    preview.findNext();
    EXPECT_EQ(preview.currentHit(), 1);
    EXPECT_EQ(preview.currentPage(), 1) << "Fornitore 70 is on the second page";
    // A hit's rectangle is in report units, while the picture is in pixels at 96 dpi. The two have
    // to use the same resolution or the wrong area would be counted.
    const QRect hit = pixels(ReportRenderer::hitRect(preview.laidOut(), hits[1]), 96);
    const QImage after = preview.renderPage(1, 96);
    const QColor current(255, 152, 0);
    // Letters drawn in the area, and their blended edges, take pixels from the plain highlight, so
    // a quarter of the area is enough.
    EXPECT_GT(countColour(after, hit, current), hit.width() * hit.height() / 4);
    EXPECT_EQ(countColour(before, hit, current), 0);
    // The other hits of the page are marked too, in the lighter colour.
    const QRect other = pixels(ReportRenderer::hitRect(preview.laidOut(), hits[2]), 96);
    EXPECT_GT(countColour(after, other, QColor(255, 235, 59)), 0);
    // From hit 1 the first step back reaches hit 0 and the second wraps to hit 10, the last of 11.
    preview.findPrevious();
    preview.findPrevious();
    EXPECT_EQ(preview.currentHit(), 10) << "wraps round to the last hit";
    EXPECT_EQ(preview.find(QStringLiteral("inesistente")), 0);
    // Without hits there is no current one, which is shown by -1 and not by 0.
    EXPECT_EQ(preview.currentHit(), -1);
}

// The bounding box (pixels) of what is not white.
QRect inkBox(const QImage &image)
{
    // Starts as a null rectangle, which takes on the first dark pixel when united with it. A blank
    // picture therefore gives a null rectangle. Pixels of lightness 200 and above, such as faint
    // edges, do not count as ink.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Page set-up keeps the pages and scales each onto the chosen paper, centred on the
// paper less its margins, as a printer's "fit to page" does; the find's hits stay.
TEST_F(Preview, PageSetupFitsTheSamePagesToThePaper)
{
    ReportPreview preview(Sample::report(120), *user);
    ASSERT_EQ(preview.find(QStringLiteral("fornitore 7")), 11);
    preview.findNext();
    const auto *status = preview.findChild<QLabel *>("findStatus");
    // The label counts from 1: after one findNext() the current hit is index 1, shown as 2.
    EXPECT_EQ(status->text().trimmed(), "2 di 11");
    const double dpi = 50;
    // The ink at the report's own size, taken before any other paper is applied, is the measure
    // for the scaled pages. At 50 dpi a millimetre is about 2 pixels.
    const QRect own = inkBox(preview.renderPage(0, dpi));

    // The dialog is never shown. It is driven through its orientation box, and pageSetup() has to
    // read the choice back from there.
    PageSetupDialog dialog(preview.pageSetup());
    dialog.findChild<QComboBox *>("orientation")->setCurrentIndex(1); // "Orizzontale"
    const PageSetup setup = dialog.pageSetup();
    EXPECT_EQ(setup.orientation, QPageLayout::Landscape);
    struct Case
    {
        const char *name;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        QSizeF sheetMm;
        double scale; // the 190 x 277 mm printed area into the paper less 10 mm margins
    };
    // The scale is the smaller of the two ratios of paper to printed area. A4 landscape leaves 277
    // x 190 mm: 277 / 190 = 1.46 across, 190 / 277 = 0.69 down, so the height decides. On A3 it is
    // 1.46 against 1.44, the height again. On A5 it is 128 / 190 = 0.67 against 0.69, so there the
    // width decides.
    const Case cases[] = {
        {"A4 landscape", QPageSize::A4, QPageLayout::Landscape, {297, 210}, 190.0 / 277},
        {"A3 portrait", QPageSize::A3, QPageLayout::Portrait, {297, 420}, 400.0 / 277},
        {"A5 portrait", QPageSize::A5, QPageLayout::Portrait, {148, 210}, 128.0 / 190},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the set-up the dialog gave and changes only paper and orientation,
        // so the margins stay the same throughout.
        PageSetup paper = setup;
        paper.paper = c.paper;
        paper.orientation = c.orientation;
        preview.applyPageSetup(paper);
        EXPECT_EQ(preview.pageCount(), 3) << "the same pages";
        const SheetPlacement sheet = preview.sheetOf(0);
        EXPECT_NEAR(sheet.sheetMm.width(), c.sheetMm.width(), 0.1);
        EXPECT_NEAR(sheet.sheetMm.height(), c.sheetMm.height(), 0.1);
        EXPECT_NEAR(sheet.scale, c.scale, 1e-3);
        const QImage image = preview.renderPage(0, dpi);
        // A4 landscape at 50 dpi is 297 / 25.4 x 50 = 584.6 pixels wide; the tolerance takes in
        // the rounding to whole pixels.
        EXPECT_NEAR(image.width(), c.sheetMm.width() / 25.4 * dpi, 1.5);
        // Nothing cut, centred across the paper, and as much larger or smaller as
        // the paper is.
        const QRect ink = inkBox(image);
        // The ink is checked against 9 mm and not the full margin of 10 mm, which leaves about 2
        // pixels for rounding on either side.
        const double pxPerMm = dpi / 25.4;
        EXPECT_GE(ink.left(), int(9 * pxPerMm));
        EXPECT_LE(ink.right(), image.width() - int(9 * pxPerMm));
        EXPECT_NEAR(ink.center().x(), image.width() / 2.0, 3);
        EXPECT_NEAR(ink.width(), own.width() * sheet.scale, 4);
        // The hits are those of the same pages, and marked where their text is.
        EXPECT_EQ(preview.hits().size(), 11u);
        EXPECT_EQ(status->text().trimmed(), "2 di 11");
        const TextHit &hit = preview.hits()[1];
        // The hit lies on a page of its own, so that page is drawn, at a higher resolution than
        // before: the hit is a small area and is scaled down on some of the papers.
        const QImage shown = preview.renderPage(hit.page, 150);
        const QRectF r = preview.hitRect(hit);
        // hitRect() is in the coordinates of the unscaled page. To find it on the sheet, both its
        // corner and its size are multiplied by the scale, and then the offset of the page on the
        // sheet is added. The placement read for page 0 serves here too, as the pages share one
        // layout.
        const QRect onSheet =
            pixels(QRectF(sheet.offset + r.topLeft() * sheet.scale, r.size() * sheet.scale), 150);
        EXPECT_GT(countColour(shown, onSheet, QColor(255, 152, 0)),
                  onSheet.width() * onSheet.height() / 4);
    }
}

// The justified line is drawn with widened blanks: the hit marks the searched word
// where it is drawn, not where it would stand unjustified.
TEST_F(Preview, FindMarksTheWordWhereAJustifiedLineDrawsIt)
{
    auto report = std::make_shared<Report>();
    ReportLayout &l = report->addLayout(PageSetup());
    TextStyle justified;
    justified.wrap = true;
    justified.justify = true;
    justified.pointSize = 10;
    // The text is too long for its 120 mm box and wraps. The last line of a justified text is not
    // stretched, so the word looked for has to stand on an earlier line for this test to mean
    // anything.
    ReportItem text = ReportItem::textItem(
        {0, 0, 120, 30},
        QStringLiteral("Saldo fattura n. 12 dell'azienda \"Rossi\" per la fornitura di marzo "
                       "con trasporto e montaggio compresi nel prezzo concordato"),
        justified);
    l.addBand(ReportBand::Kind::Title, 30).add(text);
    ReportPreview preview(report, *user);
    ASSERT_EQ(preview.find(QStringLiteral("Rossi")), 1);
    // Copied and not referred to, because the empty search further down clears the preview's hits
    // while the test still needs this one.
    const TextHit hit = preview.hits()[0];
    ASSERT_EQ(hit.line, 0) << "on the first, justified line";
    const QStringList lines = preview.page(0).items[0].lines;
    ASSERT_GT(lines.size(), 1);
    const double dpi = 300;
    // Measured while the search is still in force; the picture it is compared with is drawn at the
    // same 300 dpi.
    const QRect box = pixels(preview.hitRect(hit), dpi);
    // The ink of the line from the page drawn without highlights: runs of inked
    // columns, a word each (the blanks are far wider than the gaps between letters).
    preview.find(QString());
    const QImage image = preview.renderPage(0, dpi);
    std::vector<std::pair<int, int>> words;
    // A large starting gap makes the first inked column open a word, so words is not empty when
    // its last entry is extended.
    int gap = 1000;
    // Looks only at the rows of pixels within the height of the hit, so ink of other lines is left
    // out. One dark pixel is enough to mark a column as inked.
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = box.top(); y <= box.bottom() && !ink; ++y)
            ink = image.pixelColor(x, y).lightness() < 160;
        if (ink) {
            // At 300 dpi 15 pixels are 1.3 mm. A wider gap starts a new word; a narrower one lies
            // between letters and lets the current word grow.
            if (gap > 15)
                words.emplace_back(x, x);
            words.back().second = x;
            gap = 0;
        } else {
            ++gap;
        }
    }
    const QStringList drawnWords = lines[0].split(' ', Qt::SkipEmptyParts);
    QStringList runs;
    for (const auto &[from, to] : words)
        runs << QStringLiteral("%1-%2").arg(from).arg(to);
    // The runs of ink and the words of the line are matched by position. If the counts differ, the
    // index below would pick the wrong run, so the test stops here and prints both.
    ASSERT_EQ(int(words.size()), drawnWords.size())
        << runs.join(' ').toStdString() << " " << lines[0].toStdString();
    // The word is drawn together with its quotes, so it is looked up with them, although the
    // search was for the name alone.
    const int index = int(drawnWords.indexOf(QStringLiteral("\"Rossi\"")));
    ASSERT_GE(index, 0);
    const auto [left, right] = words[size_t(index)];
    // Inside the quoted word, just short of its quotes at both ends.
    EXPECT_GT(box.left(), left);
    EXPECT_LT(box.right(), right);
    // The hit leaves out the two quotes, yet has to cover more than 60% of the drawn word; a tiny
    // mark somewhere inside it would not do.
    EXPECT_GT(box.width(), (right - left) * 0.6);
}

// Keys and wheel as document viewers have them, and the zoom in per cent.
TEST_F(Preview, KeysWheelAndZoomInPerCent)
{
    ReportPreview preview(Sample::report(120), *user);
    preview.resize(1000, 700);
    preview.show();
    // Focus and shortcuts work only in an active window, so nothing is typed before the window is
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    QWidget *pages = preview.findChild<QWidget *>("pages");
    EXPECT_EQ(preview.focusWidget(), pages) << "the preview opens on its pages";
    struct Key
    {
        QKeyCombination key;
        int page;
    };
    // The rows are one sequence, each starting from the page the previous one left. From page 0,
    // Page Down leads to 1 and 2 and then stays at 2, the last page; the keys with Ctrl do the
    // same as Home and End here.
    const Key keys[] = {
        {Qt::Key_PageDown, 1},        {Qt::Key_PageDown, 2},       {Qt::Key_PageDown, 2},
        {Qt::Key_PageUp, 1},          {Qt::Key_Home, 0},           {Qt::Key_End, 2},
        {Qt::CTRL | Qt::Key_Home, 0}, {Qt::CTRL | Qt::Key_End, 2},
    };
    for (const Key &k : keys) {
        QTest::keyClick(pages, k.key.key(), k.key.keyboardModifiers());
        EXPECT_EQ(preview.currentPage(), k.page) << QKeySequence(k.key).toString().toStdString();
    }
    auto *zoom = preview.findChild<QLabel *>("zoomLabel");
    preview.setZoom(1.0);
    EXPECT_EQ(zoom->text(), "100%");
    // From 100% one step gives 1.25, and two steps back give 1.25 / 1.25 / 1.25 = 0.8, shown as
    // 80%.
    QTest::keyClick(pages, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(zoom->text(), "125%");
    QTest::keyClick(pages, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(pages, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(zoom->text(), "80%");
    trigger(preview, "fitWidth");
    // A fitted zoom is rarely a round number, so the label shows it rounded to a whole per cent.
    EXPECT_EQ(zoom->text(), QStringLiteral("%1%").arg(qRound(preview.zoom() * 100)));

    // F3 and Shift+F3 go through the hits, Ctrl+F to the find box.
    QTest::keyClick(pages, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), preview.findChild<QLineEdit *>("findBox"));
    QTest::keyClicks(QApplication::focusWidget(), "fornitore 7");
    // Return starts the search and makes the first hit the current one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(preview.hits().size(), 11u);
    EXPECT_EQ(preview.currentHit(), 0);
    // The focus goes back to the pages, so that F3 is tried from there and not from the find box.
    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_F3);
    EXPECT_EQ(preview.currentHit(), 1);
    QTest::keyClick(pages, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(pages, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(preview.currentHit(), 10);

    // The wheel: Ctrl zooms; at a page's end it turns to the next page's top, at its
    // top back to the previous page's end.
    QWidget *viewport = preview.findChild<QScrollArea *>("pages")->viewport();
    // Sends one wheel event to the middle of the viewport, where the scroll area receives them. A
    // delta of 120 is one notch; negative values scroll down. sendEvent() returns after the event
    // has been handled, so the result can be checked at once.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    // Starts from a known zoom. The 125% reached here stays for the following steps, where the
    // page has to be higher than the viewport; the check on the bar's maximum makes sure of it.
    preview.setZoom(1.0);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(zoom->text(), "125%");
    trigger(preview, "firstPage");
    QScrollBar *bar = preview.findChild<QScrollArea *>("pages")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    wheel(-120);
    EXPECT_EQ(preview.currentPage(), 0) << "scrolls within the page first";
    // With the bar at its end the next notch has nothing left to scroll and turns the page. The
    // new page opens at its top, and going back opens the previous one at its end, so reading
    // continues without a jump.
    bar->setValue(bar->maximum());
    wheel(-120);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(bar->value(), 0);
    wheel(120);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The two outputs are made in different ways, one by painting on a printer and one by the PDF
// writer, and are compared by the text extracted from each with its layout.
TEST_F(Preview, PrintoutAndPdfShowTheSamePages)
{
    ReportPreview preview(Sample::report(120), *user);
    // Set to write a PDF file, the printer object needs no real device.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("stampa.pdf"));
    preview.print(printer);
    ASSERT_TRUE(PdfWriter::write(preview.laidOut(), file("export.pdf")).ok);
    const PdfTools::Run printed = PdfTools::run("pdftotext", {"-layout", file("stampa.pdf"), "-"});
    const PdfTools::Run exported = PdfTools::run("pdftotext", {"-layout", file("export.pdf"), "-"});
    ASSERT_EQ(printed.exitCode, 0);
    // pdftotext ends each page with a form feed, so counting them counts the pages.
    EXPECT_EQ(printed.out.count('\f'), 3);
    EXPECT_EQ(printed.out, exported.out);
}

// Four exports use up the four queued file names in order: two that succeed, one cancelled and one
// that cannot be written.
TEST_F(Preview, ExportsAskTheirNamesAndReportFailures)
{
    ReportPreview preview(Sample::report(40, true), *user);
    EXPECT_FALSE(preview.outlinePanel()->isHidden());
    EXPECT_EQ(preview.outlinePanel()->topLevelItemCount(), 1);
    // The first two names have no extension, which the export has to add. The empty name stands
    // for a cancelled file dialog, and the last one lies in a folder that does not exist.
    user->fileAnswers << file("registro") << file("foglio") << QString()
                      << file("manca/registro.pdf");
    // Each written file is told, with its folder: the user opens the PDF, then the
    // spreadsheet's folder.
    user->savedAnswers << UserDialogs::FileSavedAnswer::Open
                       << UserDialogs::FileSavedAnswer::OpenFolder;
    trigger(preview, "exportPdf");
    trigger(preview, "exportXls");
    EXPECT_TRUE(QFile::exists(file("registro.pdf")));
    EXPECT_TRUE(QFile::exists(file("foglio.xls")));
    EXPECT_EQ(user->fileQuestions, (QStringList{"Esporta in PDF", "Esporta in XLS"}));
    EXPECT_EQ(user->fileDirs, (QStringList{QString(), QString()})) << "the picker's own folder";
    const QString folder = QDir::toNativeSeparators(m_dir.path());
    // The message shows the folder with the separators of the platform, so the expected text is
    // converted in the same way.
    EXPECT_EQ(user->savedFiles,
              (QStringList{"Il file \"registro.pdf\" è stato salvato nella cartella:\n" + folder,
                           "Il file \"foglio.xls\" è stato salvato nella cartella:\n" + folder}));
    // Opening the first file leads to the URL of the file itself, opening the folder of the second
    // to that of the directory.
    EXPECT_EQ(user->urls, (QStringList{QUrl::fromLocalFile(file("registro.pdf")).toString(),
                                       QUrl::fromLocalFile(m_dir.path()).toString()}));
    EXPECT_FALSE(preview.exportPdf()); // cancelled: nothing said
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(user->savedFiles.size(), 2);
    // The failed write also returns false, but unlike the cancelled one it tells the user, with
    // one message, and leaves no file behind.
    EXPECT_FALSE(preview.exportPdf());
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].startsWith("Impossibile scrivere il file"))
        << user->errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(file("manca/registro.pdf")));
}

// A long report in the preview: its pages counted while it is up and placed as they
// are shown, in any order. The page count, the find's hits and the exported PDF are
// those of the report laid out in one go.
TEST_F(Preview, LongReportShowsFindsAndExportsAsLaidOutInOneGo)
{
    // Only the rows of the sample report are replaced. One row in nine has a long text, so the
    // pages hold different numbers of rows and cannot be worked out by a plain division.
    auto report = Sample::report(40);
    const int rows = 12000;
    report->layouts[0].data = std::make_shared<TableDataSource>(
        QStringList{"Data", "Descrizione", "Importo", "Saldo"}, rows, [](int row, int column) {
            switch (column) {
            case 0:
                return QVariant(QDate(2020, 1, 1).addDays(row / 20));
            case 1:
                return QVariant(row % 9 == 4 ? QStringLiteral("Rossi %1: consegna parziale del "
                                                              "materiale ordinato con trasporto "
                                                              "e montaggio a carico del cliente")
                                                   .arg(row)
                                             : QStringLiteral("Fornitore %1").arg(row));
            default:
                return QVariant(row * 0.5);
            }
        });
    // The full layout, made from the same report object, is the reference for page count,
    // rectangles, hits and PDF.
    const LaidOutReport whole = ReportLayouter::layout(report);
    ReportPreview preview(report, *user);
    preview.resize(1000, 700);
    preview.show();
    // Runs the event loop for a moment, so that the window comes up and the counting can begin.
    QTest::qWait(50);
    // Pages far ahead are reached before the counting has got there.
    preview.setCurrentPage(whole.pageCount() / 2);
    EXPECT_EQ(preview.currentPage(), whole.pageCount() / 2);
    // Keeps the event loop running until the counting is done, for 20 seconds at the most. Only
    // then is the page count final and fit to be compared.
    QTRY_VERIFY_WITH_TIMEOUT(preview.pagesCounted(), 20000);
    ASSERT_EQ(preview.pageCount(), whole.pageCount());
    EXPECT_EQ(preview.findChild<QLabel *>("pageTotal")->text().trimmed(),
              QStringLiteral("di %1").arg(whole.pageCount()));
    const auto &shown = preview.page(whole.pageCount() - 1).items;
    ASSERT_EQ(shown.size(), whole.pages.back().items.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].rect, whole.pages.back().items[i].rect);

    // A name, an amount's figures (amounts are searched only for such a text), and
    // the page numbers of the footer.
    for (const char *needle : {"rossi 2", "2,50", " di "}) {
        SCOPED_TRACE(needle);
        const QString text = QString::fromLatin1(needle);
        const std::vector<TextHit> expected = ReportRenderer::find(whole, text);
        // The sizes have to agree before both lists are read with the same index.
        ASSERT_EQ(preview.find(text), int(expected.size()));
        ASSERT_GT(expected.size(), 100u);
        // Comparing every 37th hit keeps the loop short. With more than 100 hits at least three
        // are compared, spread over the list.
        for (size_t i = 0; i < expected.size(); i += 37) {
            const TextHit &a = preview.hits()[i];
            const TextHit &b = expected[i];
            // A hit is given by its page, the item on it, the line and the range of characters, so
            // equal values mean the same place in the text.
            EXPECT_EQ(std::tie(a.page, a.item, a.line, a.start, a.length),
                      std::tie(b.page, b.item, b.line, b.start, b.length));
            EXPECT_EQ(preview.hitRect(a), ReportRenderer::hitRect(whole, b));
        }
    }
    preview.find(QString());

    user->fileAnswers << file("anteprima.pdf");
    ASSERT_TRUE(preview.exportPdf());
    ASSERT_TRUE(PdfWriter::write(whole, file("intero.pdf")).ok);
    const PdfTools::Run a = PdfTools::run("pdftotext", {"-layout", file("anteprima.pdf"), "-"});
    const PdfTools::Run b = PdfTools::run("pdftotext", {"-layout", file("intero.pdf"), "-"});
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out.count('\f'), whole.pageCount());
    // A plain truth check: on a difference EXPECT_EQ would print the text of all the pages twice.
    EXPECT_TRUE(a.out == b.out);
}

// "Annulla" in the export's progress stops it and leaves no file, nor the one it
// would have replaced touched; the window is painted meanwhile.
TEST_F(Preview, PdfExportShowsItsProgressAndAnnullaLeavesNoFile)
{
    // With 60000 rows the export goes on long enough for the timer to find its dialog and press
    // the button.
    auto report = Sample::report(40);
    report->layouts[0].data = std::make_shared<TableDataSource>(
        QStringList{"Data", "Descrizione", "Importo", "Saldo"}, 60000, [](int row, int column) {
            return column == 1 ? QVariant(QStringLiteral("Fornitore %1").arg(row))
                               : QVariant(row * 0.5);
        });
    ReportPreview preview(report, *user);
    preview.show();
    // The target exists beforehand with known contents, so the test can tell a file left alone
    // from one emptied or replaced.
    QFile old(file("vecchio.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
    old.close();
    int paints = 0;
    bool sawDialog = false;
    QTimer press;
    press.setInterval(20);
    // exportPdf() does not return until it ends, so this runs from the events handled during the
    // export. The dialog exists only then and is looked up at each tick; ticks without a visible
    // dialog do nothing.
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto *dialog = preview.findChild<QProgressDialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        sawDialog = true;
        EXPECT_EQ(dialog->labelText(), "Esportazione in corso...");
        // Asks for a repaint while the export is running, so that drawing a page and writing the
        // file take turns.
        preview.findChild<QWidget *>("pageView")->update();
        // The button is pressed at the third tick that finds the dialog, when the export is well
        // under way, and just once.
        if (++paints == 3) {
            auto *annulla = dialog->findChild<QPushButton *>();
            ASSERT_NE(annulla, nullptr);
            EXPECT_EQ(annulla->text(), "Annulla");
            annulla->click();
        }
    });
    press.start();
    user->fileAnswers << file("vecchio.pdf");
    // Blocks until the timer's click has stopped the export. A cancelled export returns false like
    // a failed one, and the empty list of errors tells the two apart.
    EXPECT_FALSE(preview.exportPdf());
    press.stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(user->errors.isEmpty()) << "nothing to say";
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "vecchio");
    // Hidden files are listed too, so a partly written file left under another name would show up.
    // The old file has to be the only one in the folder.
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"vecchio.pdf"});
}

// The page keys turn the pages wherever the focus is; in the page and find boxes Home
// and End move the cursor of the text being typed.
TEST_F(Preview, PageKeysTurnThePagesWhereverTheFocusIs)
{
    // The sample with an outline is needed here, because the outline panel is one of the places
    // that take the focus.
    ReportPreview preview(Sample::report(120, true), *user);
    preview.resize(1000, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    auto *pageBox = preview.findChild<QSpinBox *>("pageBox");
    auto *findBox = preview.findChild<QLineEdit *>("findBox");
    auto *outline = preview.findChild<QTreeWidget *>("outline");
    ASSERT_TRUE(pageBox && findBox && outline);
    ASSERT_TRUE(outline->isVisible());
    ASSERT_GE(preview.pageCount(), 3);
    const int last = preview.pageCount() - 1;
    struct Place
    {
        const char *name;
        QWidget *widget;
        bool typing; // a box where Home and End belong to the text
    };
    const Place places[] = {{"outline", outline, false},
                            {"page box", pageBox, true},
                            {"find box", findBox, true},
                            {"pages", preview.findChild<QWidget *>("pages"), false}};
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        // The middle page leaves room to move both ways, and each place starts from the same
        // state.
        preview.setCurrentPage(1);
        place.widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return place.widget->hasFocus(); }));
        // The keys go to the widget that really has the focus, as they would when a user types.
        QWidget *target = QApplication::focusWidget();
        // From page 1 these lead to 2, back to 1, to the last page and to page 0, where the check
        // of End below starts.
        const std::pair<QKeyCombination, int> turns[] = {{Qt::Key_PageDown, 2},
                                                         {Qt::Key_PageUp, 1},
                                                         {Qt::CTRL | Qt::Key_End, last},
                                                         {Qt::CTRL | Qt::Key_Home, 0}};
        for (const auto &[key, page] : turns) {
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            EXPECT_EQ(preview.currentPage(), page) << QKeySequence(key).toString().toStdString();
        }
        QTest::keyClick(target, Qt::Key_End);
        // In a text box End belongs to the cursor and the page stays 0; elsewhere it leads to the
        // last page.
        EXPECT_EQ(preview.currentPage(), place.typing ? 0 : last) << "End";
        // Back to page 1, so that Home has somewhere to go: the page becomes 0, or stays 1 in a
        // text box.
        preview.setCurrentPage(1);
        QTest::keyClick(target, Qt::Key_Home);
        EXPECT_EQ(preview.currentPage(), place.typing ? 1 : 0) << "Home";
    }
}

// With TACCURO_REPORTS_SHOTS set to a folder: the preview with a find hit as the
// screen shows it, and a sample PDF, to look at.
TEST_F(Preview, ShotsToLookAt)
{
    const QString folder = qEnvironmentVariable("TACCURO_REPORTS_SHOTS");
    // Without the folder the test is reported as skipped, not as passed, and writes nothing.
    if (folder.isEmpty())
        GTEST_SKIP() << "TACCURO_REPORTS_SHOTS not set";
    QDir().mkpath(folder);
    auto report = Sample::report(120, true);
    ASSERT_TRUE(PdfWriter::write(report, folder + "/sample.pdf").ok);
    ReportPreview preview(report, *user);
    preview.resize(1200, 850);
    preview.show();
    // The waits give the window time to be painted before it is grabbed; the pictures themselves
    // are not checked.
    QTest::qWait(200);
    preview.find(QStringLiteral("giustificata"));
    QTest::qWait(500);
    preview.grab().save(folder + "/preview.png");
    // Takes the whole screen, while grab() draws the preview's own window alone.
    QApplication::primaryScreen()->grabWindow(0).save(folder + "/screen.png");
    // The same pages fitted to a landscape sheet, the hit still marked.
    PageSetup wide = preview.pageSetup();
    wide.orientation = QPageLayout::Landscape;
    preview.applyPageSetup(wide);
    // The sheet now has other proportions, so the zoom is set again to show all of it.
    preview.fitPage();
    QTest::qWait(300);
    preview.grab().save(folder + "/preview-fitted.png");
}
