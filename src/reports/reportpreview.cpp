#include "reports/reportpreview.h"

#include "reports/pagesetupdialog.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportunits.h"
#include "reports/spreadsheetwriter.h"
#include "store/tdm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
constexpr double kZoomStep = 1.25;
constexpr int kPageGap = 12; // pixels around the page

} // namespace

// The page on the screen, drawn at the preview's zoom.
class ReportPageView final : public QWidget
{
public:
    explicit ReportPageView(ReportPreview *preview) : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("pageView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    double dpi() const { return logicalDpiX() * m_preview->m_zoom; }

    QSize pixelSize(int page) const
    {
        if (page < 0 || page >= m_preview->pageCount())
            return {};
        const QSizeF mm = m_preview->m_laidOut.pages[size_t(page)].sizeMm;
        return QSize(qCeil(mm.width() / 25.4 * dpi()), qCeil(mm.height() / 25.4 * dpi()));
    }

    void updateSize()
    {
        const QSize s = pixelSize(m_preview->m_page);
        resize(s.width() + 2 * kPageGap, s.height() + 2 * kPageGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const int page = m_preview->m_page;
        const QSize s = pixelSize(page);
        if (s.isEmpty())
            return;
        const QRect paper(kPageGap, kPageGap, s.width(), s.height());
        p.fillRect(paper.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(paper.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), s));
        ReportRenderer::paintPageAt(p, m_preview->m_laidOut, page, dpi(), dpi(), m_preview->m_hits,
                                    m_preview->m_currentHit);
    }

private:
    ReportPreview *m_preview;
};

ReportPreview::ReportPreview(std::shared_ptr<const Report> report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report))
{
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addAction(QStringLiteral("Stampa"), QStringLiteral("print"), &ReportPreview::openPrintDialog);
    addAction(QStringLiteral("Esporta in PDF"), QStringLiteral("exportPdf"),
              &ReportPreview::exportPdfAction);
    addAction(QStringLiteral("Esporta in XLS"), QStringLiteral("exportXls"),
              &ReportPreview::exportSpreadsheetAction);
    addAction(QStringLiteral("Imposta pagina"), QStringLiteral("pageSetup"),
              &ReportPreview::openPageSetup);
    m_tools->addSeparator();
    addAction(QStringLiteral("Adatta alla larghezza"), QStringLiteral("fitWidth"),
              &ReportPreview::fitWidth);
    addAction(QStringLiteral("Pagina intera"), QStringLiteral("fitPage"), &ReportPreview::fitPage);
    addAction(QStringLiteral("Ingrandisci"), QStringLiteral("zoomIn"), &ReportPreview::zoomIn);
    addAction(QStringLiteral("Riduci"), QStringLiteral("zoomOut"), &ReportPreview::zoomOut);
    m_tools->addSeparator();
    addAction(QStringLiteral("|<"), QStringLiteral("firstPage"), &ReportPreview::firstPage)
        ->setToolTip(QStringLiteral("Prima pagina"));
    addAction(QStringLiteral("<"), QStringLiteral("previousPage"), &ReportPreview::previousPage)
        ->setToolTip(QStringLiteral("Pagina precedente"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setMinimum(1);
    m_tools->addWidget(m_pageBox);
    m_pageTotal = new QLabel(this);
    m_tools->addWidget(m_pageTotal);
    addAction(QStringLiteral(">"), QStringLiteral("nextPage"), &ReportPreview::nextPage)
        ->setToolTip(QStringLiteral("Pagina successiva"));
    addAction(QStringLiteral(">|"), QStringLiteral("lastPage"), &ReportPreview::lastPage)
        ->setToolTip(QStringLiteral("Ultima pagina"));
    m_findTools = new QToolBar(this);
    m_findTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    std::swap(m_tools, m_findTools); // the find row is built like the first one
    m_tools->addWidget(new QLabel(QStringLiteral(" Trova : "), this));
    m_findBox = new QLineEdit(this);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setMaximumWidth(180);
    m_tools->addWidget(m_findBox);
    addAction(QStringLiteral("Trova precedente"), QStringLiteral("findPrevious"),
              &ReportPreview::findPrevious);
    addAction(QStringLiteral("Trova successivo"), QStringLiteral("findNext"),
              &ReportPreview::findNext);
    m_findStatus = new QLabel(this);
    m_tools->addWidget(m_findStatus);
    std::swap(m_tools, m_findTools);
    m_tools->addSeparator();
    addAction(QStringLiteral("Chiudi"), QStringLiteral("close"), &ReportPreview::closeAction);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("outline"));
    m_outline->setHeaderHidden(true);
    m_view = new ReportPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The fitting zooms follow the room the pages have.
    m_scroll->viewport()->installEventFilter(this);
    auto *split = new QSplitter(this);
    split->addWidget(m_outline);
    split->addWidget(m_scroll);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools);
    layout->addWidget(m_findTools);
    layout->addWidget(split, 1);

    connect(m_pageBox, &QSpinBox::valueChanged, this,
            [this](int value) { setCurrentPage(value - 1); });
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] {
        if (m_hits.empty() || m_findBox->text().isEmpty())
            find(m_findBox->text());
        else
            findNext();
    });
    connect(m_findBox, &QLineEdit::textChanged, this, [this] {
        m_hits.clear();
        m_currentHit = -1;
        m_findStatus->clear();
        m_view->update();
    });
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { setCurrentPage(item->data(0, Qt::UserRole).toInt()); });
    resize(1100, 780);
    relayout();
}

ReportPreview::~ReportPreview() = default;

QAction *ReportPreview::addAction(const QString &text, const QString &name,
                                  void (ReportPreview::*slot)())
{
    QAction *action = m_tools->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void ReportPreview::relayout()
{
    m_laidOut = ReportLayouter::layout(m_report);
    m_hits.clear();
    m_currentHit = -1;
    m_outline->clear();
    std::vector<QTreeWidgetItem *> parents;
    for (const OutlineEntry &entry : m_laidOut.outline) {
        auto *item = new QTreeWidgetItem(QStringList{entry.title});
        item->setData(0, Qt::UserRole, entry.page);
        parents.resize(size_t(qMax(0, entry.level)));
        if (parents.empty())
            m_outline->addTopLevelItem(item);
        else
            parents.back()->addChild(item);
        parents.push_back(item);
    }
    m_outline->expandAll();
    m_outline->setVisible(!m_laidOut.outline.empty());
    m_pageBox->blockSignals(true);
    m_pageBox->setMaximum(qMax(1, pageCount()));
    m_pageBox->blockSignals(false);
    m_pageTotal->setText(QStringLiteral(" di %1 ").arg(pageCount()));
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
    updateView();
}

void ReportPreview::updateView()
{
    if (m_zoomMode != ZoomMode::Fixed && pageCount() > 0) {
        const QSizeF mm = m_laidOut.pages[size_t(m_page)].sizeMm;
        const QSize area = m_scroll->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
        const double perMm = m_view->logicalDpiX() / 25.4;
        const double byWidth = area.width() / (mm.width() * perMm);
        const double byHeight = area.height() / (mm.height() * perMm);
        m_zoom = m_zoomMode == ZoomMode::FitWidth ? byWidth : qMin(byWidth, byHeight);
        m_zoom = qBound(kMinZoom, m_zoom, kMaxZoom);
    }
    m_pageBox->blockSignals(true);
    m_pageBox->setValue(m_page + 1);
    m_pageBox->blockSignals(false);
    m_view->updateSize();
}

void ReportPreview::setCurrentPage(int page)
{
    page = qBound(0, page, qMax(0, pageCount() - 1));
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    updateView();
    m_scroll->verticalScrollBar()->setValue(0);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize &&
        m_zoomMode != ZoomMode::Fixed)
        updateView();
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::firstPage()
{
    setCurrentPage(0);
}
void ReportPreview::previousPage()
{
    setCurrentPage(m_page - 1);
}
void ReportPreview::nextPage()
{
    setCurrentPage(m_page + 1);
}
void ReportPreview::lastPage()
{
    setCurrentPage(pageCount() - 1);
}
void ReportPreview::fitWidth()
{
    setZoomMode(ZoomMode::FitWidth);
}
void ReportPreview::fitPage()
{
    setZoomMode(ZoomMode::FitPage);
}
void ReportPreview::closeAction()
{
    reject();
}
void ReportPreview::exportPdfAction()
{
    exportPdf();
}
void ReportPreview::exportSpreadsheetAction()
{
    exportSpreadsheet();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    updateView();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoomMode = ZoomMode::Fixed;
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
    updateView();
}

void ReportPreview::zoomIn()
{
    setZoom(m_zoom * kZoomStep);
}
void ReportPreview::zoomOut()
{
    setZoom(m_zoom / kZoomStep);
}

int ReportPreview::find(const QString &text)
{
    if (m_findBox->text() != text) {
        m_findBox->blockSignals(true);
        m_findBox->setText(text);
        m_findBox->blockSignals(false);
    }
    m_hits = ReportRenderer::find(m_laidOut, text);
    m_currentHit = -1;
    // The first hit from the page on the screen onwards.
    for (size_t i = 0; i < m_hits.size(); ++i)
        if (m_hits[i].page >= m_page) {
            m_currentHit = int(i);
            break;
        }
    if (m_currentHit < 0 && !m_hits.empty())
        m_currentHit = 0;
    showHit();
    return int(m_hits.size());
}

void ReportPreview::findNext()
{
    if (m_hits.empty()) {
        find(m_findBox->text());
        return;
    }
    m_currentHit = (m_currentHit + 1) % int(m_hits.size());
    showHit();
}

void ReportPreview::findPrevious()
{
    if (m_hits.empty()) {
        find(m_findBox->text());
        return;
    }
    m_currentHit = (m_currentHit - 1 + int(m_hits.size())) % int(m_hits.size());
    showHit();
}

void ReportPreview::showHit()
{
    if (m_currentHit < 0) {
        m_findStatus->setText(m_findBox->text().isEmpty() ? QString()
                                                          : QStringLiteral(" Testo non trovato"));
        m_view->update();
        return;
    }
    m_findStatus->setText(QStringLiteral(" %1 di %2").arg(m_currentHit + 1).arg(m_hits.size()));
    const TextHit &hit = m_hits[size_t(m_currentHit)];
    setCurrentPage(hit.page);
    const QRectF r = ReportRenderer::hitRect(m_laidOut, hit);
    const double scale = m_view->dpi() / ReportUnits::kDpi;
    const QPointF c = r.center() * scale + QPointF(kPageGap, kPageGap);
    m_scroll->ensureVisible(int(c.x()), int(c.y()), 60, 60);
    m_view->update();
}

PageSetup ReportPreview::pageSetup() const
{
    return m_report->layouts.empty() ? PageSetup() : m_report->layouts.front().page;
}

void ReportPreview::applyPageSetup(const PageSetup &setup)
{
    auto copy = std::make_shared<Report>(*m_report);
    for (ReportLayout &layout : copy->layouts) {
        layout.page.paper = setup.paper;
        layout.page.customSizeMm = setup.customSizeMm;
        layout.page.orientation = setup.orientation;
        layout.page.marginsMm = setup.marginsMm;
    }
    m_report = copy;
    relayout();
}

void ReportPreview::openPageSetup()
{
    PageSetupDialog dialog(pageSetup(), this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageSetup(dialog.pageSetup());
}

void ReportPreview::openPrintDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (dialog.exec() == QDialog::Accepted)
        print(printer);
}

void ReportPreview::print(QPrinter &printer)
{
    if (pageCount() == 0)
        return;
    int from = 0;
    int to = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    printer.setFullPage(true);
    auto layoutOf = [this](int page) {
        const QSizeF mm = m_laidOut.pages[size_t(page)].sizeMm;
        return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                           mm.width() > mm.height() ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    };
    printer.setPageLayout(layoutOf(from));
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (int page = from; page <= to; ++page) {
        if (page > from) {
            printer.setPageLayout(layoutOf(page));
            printer.newPage();
        }
        ReportRenderer::paintPageAt(painter, m_laidOut, page, printer.resolution(),
                                    printer.resolution());
    }
    painter.end();
}

namespace {

QString withSuffix(QString name, const QString &suffix)
{
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return name;
}

} // namespace

bool ReportPreview::exportPdf()
{
    if (!DM)
        return false;
    const QString chosen = DM->dialogs().saveFileName(
        QStringLiteral("Esporta in PDF"), m_lastFolder, QStringLiteral("File PDF (*.pdf)"));
    if (chosen.isEmpty())
        return false;
    const QString path = withSuffix(chosen, QStringLiteral(".pdf"));
    m_lastFolder = QFileInfo(path).absolutePath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportResult result = PdfWriter::write(m_laidOut, path);
    QApplication::restoreOverrideCursor();
    if (!result.ok)
        DM->dialogs().error(QStringLiteral("Errore"), result.message);
    return result.ok;
}

bool ReportPreview::exportSpreadsheet()
{
    if (!DM)
        return false;
    const QString chosen = DM->dialogs().saveFileName(QStringLiteral("Esporta in XLS"),
                                                      m_lastFolder, QStringLiteral("XLS (*.XLS)"));
    if (chosen.isEmpty())
        return false;
    const QString path = withSuffix(chosen, QStringLiteral(".xls"));
    m_lastFolder = QFileInfo(path).absolutePath();
    const ExportResult result = SpreadsheetWriter::write(*m_report, path, this);
    if (!result.ok && !result.cancelled)
        DM->dialogs().error(QStringLiteral("Errore"), result.message);
    return result.ok;
}

QImage ReportPreview::renderPage(int page, double dpi) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const QSizeF mm = m_laidOut.pages[size_t(page)].sizeMm;
    QImage image(qCeil(mm.width() / 25.4 * dpi), qCeil(mm.height() / 25.4 * dpi),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    ReportRenderer::paintPageAt(p, m_laidOut, page, dpi, dpi, m_hits, m_currentHit);
    return image;
}
