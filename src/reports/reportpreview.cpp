/*
 * Shows a report page by page in a dialog, with zoom, search, an outline, printing and export.
 * Pages come on demand from a ReportPaginator, whose count a timer carries on in short slices;
 * pagesKnown() then brings the page box, the total and the view up to date. The page and zoom
 * members are the state, and updateView() derives the widgets from them. A paper chosen in the
 * page setup leaves the laid out pages alone and only changes how sheetOf() places them. Steps
 * that need the final page count call countPages() first.
 */
#include "reports/reportpreview.h"

#include "reports/exportprogress.h"
#include "reports/pagesetupdialog.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportpaginator.h"
#include "reports/reportunits.h"
#include "reports/spreadsheetwriter.h"
#include "store/userdialogs.h"
#include "widgets/screenfit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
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
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Factors of the screen's own size, 1.0 being 100%. Both setZoom() and the fitting in updateView()
// keep to this range.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Zooming in multiplies by this and zooming out divides, so 100% goes to 125% and back to 100%
// unless a limit cuts a step short.
constexpr double kZoomStep = 1.25;
constexpr int kPageGap = 12; // pixels around the page
// Pages counted before the window shows, and per slice while it is up.
constexpr int kCountFirstMs = 150;
constexpr int kCountSliceMs = 25;

} // namespace

// The page on the screen, drawn at the preview's zoom.
class ReportPageView final : public QWidget
{
public:
    explicit ReportPageView(ReportPreview *preview) : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("pageView"));
        // paintEvent() fills the whole widget itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // On a screen of 96 dots per inch, a zoom of 1.25 gives 120.
    double dpi() const { return logicalDpiX() * m_preview->m_zoom; }

    // Rounded up so that a partial pixel at the edge is not lost: at 96 dpi an A4 sheet of 210 x
    // 297 mm becomes 794 x 1123. A page not known yet gives an empty size.
    QSize pixelSize(int page) const
    {
        if (page < 0 || page >= m_preview->pageCount())
            return {};
        const QSizeF mm = m_preview->sheetOf(page).sheetMm;
        return QSize(qCeil(mm.width() / 25.4 * dpi()), qCeil(mm.height() / 25.4 * dpi()));
    }

    void updateSize()
    {
        const QSize s = pixelSize(m_preview->m_page);
        resize(s.width() + 2 * kPageGap, s.height() + 2 * kPageGap);
        // Asked for explicitly, because turning to a page of the same size does not resize the
        // widget and so would not repaint it.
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
        // Set before the scaling below, so the clip is in screen pixels; after it the painter
        // works in reference pixels.
        p.setClipRect(QRect(QPoint(0, 0), s));
        p.scale(dpi() / ReportUnits::kDpi, dpi() / ReportUnits::kDpi);
        const SheetPlacement sheet = m_preview->sheetOf(page);
        // The total goes in as -1 while counting runs, since pageCount() is then only the number
        // of pages known so far.
        ReportRenderer::paintOnSheet(p, sheet, m_preview->page(page), page,
                                     m_preview->m_pages->counted() ? m_preview->pageCount() : -1,
                                     m_preview->m_hits, m_preview->m_currentHit);
    }

private:
    ReportPreview *m_preview;
};

// The parameter is moved into m_report and the paginator is built from the member, so the class
// must declare m_report before m_pages.
ReportPreview::ReportPreview(std::shared_ptr<const Report> report, UserDialogs &dialogs,
                             QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_dialogs(dialogs),
      m_pages(std::make_unique<ReportPaginator>(m_report))
{
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addAction(QStringLiteral("Stampa"), QStringLiteral("print"), &ReportPreview::openPrintDialog,
              {QKeySequence::Print});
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
    addAction(QStringLiteral("Ingrandisci"), QStringLiteral("zoomIn"), &ReportPreview::zoomIn,
              {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addAction(QStringLiteral("Riduci"), QStringLiteral("zoomOut"), &ReportPreview::zoomOut,
              {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    // Room for the widest text, at kMaxZoom, so the buttons do not shift as the zoom changes.
    m_zoomLabel->setMinimumWidth(
        m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 800% ")) + 6);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_tools->addWidget(m_zoomLabel);
    m_findTools = new QToolBar(this);
    m_findTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // addAction() appends to whichever bar m_tools points at, so up to the swap back the calls
    // below fill the second row.
    std::swap(m_tools, m_findTools); // the find row is built like the first one
    m_tools->addWidget(new QLabel(QStringLiteral(" Trova : "), this));
    m_findBox = new QLineEdit(this);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setMaximumWidth(180);
    m_tools->addWidget(m_findBox);
    addAction(QStringLiteral("Trova precedente"), QStringLiteral("findPrevious"),
              &ReportPreview::findPrevious, {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    addAction(QStringLiteral("Trova successivo"), QStringLiteral("findNext"),
              &ReportPreview::findNext, {QKeySequence(Qt::Key_F3)});
    m_findStatus = new QLabel(this);
    m_findStatus->setObjectName(QStringLiteral("findStatus"));
    m_tools->addWidget(m_findStatus);
    // The pages and "Chiudi" on the second row, which has room for them: on one row
    // they would drop into the tool bar's overflow menu on a 1024-wide screen.
    m_tools->addSeparator();
    addAction(QStringLiteral("|<"), QStringLiteral("firstPage"), &ReportPreview::firstPage,
              {QKeySequence(Qt::CTRL | Qt::Key_Home), QKeySequence(Qt::Key_Home)})
        ->setToolTip(QStringLiteral("Prima pagina"));
    addAction(QStringLiteral("<"), QStringLiteral("previousPage"), &ReportPreview::previousPage,
              {QKeySequence(Qt::Key_PageUp)})
        ->setToolTip(QStringLiteral("Pagina precedente"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setMinimum(1);
    m_tools->addWidget(m_pageBox);
    m_pageTotal = new QLabel(this);
    m_pageTotal->setObjectName(QStringLiteral("pageTotal"));
    m_tools->addWidget(m_pageTotal);
    addAction(QStringLiteral(">"), QStringLiteral("nextPage"), &ReportPreview::nextPage,
              {QKeySequence(Qt::Key_PageDown)})
        ->setToolTip(QStringLiteral("Pagina successiva"));
    addAction(QStringLiteral(">|"), QStringLiteral("lastPage"), &ReportPreview::lastPage,
              {QKeySequence(Qt::CTRL | Qt::Key_End), QKeySequence(Qt::Key_End)})
        ->setToolTip(QStringLiteral("Ultima pagina"));
    m_tools->addSeparator();
    addAction(QStringLiteral("Chiudi"), QStringLiteral("close"), &ReportPreview::closeAction);
    std::swap(m_tools, m_findTools);
    // Ctrl+F goes to the find box (an action of the window, not a button).
    auto *findKey = new QAction(this);
    findKey->setObjectName(QStringLiteral("find"));
    findKey->setShortcut(QKeySequence::Find);
    connect(findKey, &QAction::triggered, this, &ReportPreview::focusFind);
    // Qualified because the class's own addAction() hides it. The shortcut works only once a
    // widget holds the action.
    QWidget::addAction(findKey);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("outline"));
    m_outline->setHeaderHidden(true);
    m_view = new ReportPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The fitting zooms follow the room the pages have; the wheel turns the pages.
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

    // The box counts from 1, the pages from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this,
            [this](int value) { setCurrentPage(value - 1); });
    // Return searches first; once there are hits for the text, it steps through them.
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] {
        if (m_hits.empty() || m_findBox->text().isEmpty())
            find(m_findBox->text());
        else
            findNext();
    });
    // The hits belong to the old text, so typing drops them and repaints the page without their
    // marks.
    connect(m_findBox, &QLineEdit::textChanged, this, [this] {
        m_hits.clear();
        m_currentHit = -1;
        m_findStatus->clear();
        m_view->update();
    });
    // buildOutline() stores the 0-based page in the item's user data.
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { setCurrentPage(item->data(0, Qt::UserRole).toInt()); });
    // The page keys belong to the window wherever the focus is: the boxes and the
    // outline would otherwise take them for themselves (see eventFilter).
    for (QWidget *w : std::initializer_list<QWidget *>{m_pageBox, m_findBox, m_outline})
        w->installEventFilter(this);
    // The window opens on its pages, where every page key works.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFocus();
    m_counting = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else waiting, so input is handled
    // between the slices.
    m_counting->setInterval(0);
    connect(m_counting, &QTimer::timeout, this, &ReportPreview::countMore);
    fitToScreen(this, {1100, 780});
    // A short report is counted whole before the window shows; a long one goes on
    // while its first page is up.
    m_pages->count(INT_MAX, kCountFirstMs);
    // The time may run out before the first page is known; this call has no time limit, so the
    // window has a page to show unless the report has none.
    m_pages->count(1);
    // Uses the timer and the widgets made above, so it has to stay after them.
    pagesKnown();
    if (!m_pages->counted())
        m_counting->start();
}

ReportPreview::~ReportPreview()
{
    // Freed here rather than by the member destructors, which run after this body and thus after
    // the trim. The report itself goes only if nobody else shares it.
    m_whole.reset();
    m_pages.reset();
    m_report.reset();
#if defined(__GLIBC__)
    // The pages were many small blocks: hand the freed memory back to the system.
    malloc_trim(0);
#endif
}

// Takes only slots without arguments or a result, which is why exportPdf() and exportSpreadsheet()
// have void wrappers.
QAction *ReportPreview::addAction(const QString &text, const QString &name,
                                  void (ReportPreview::*slot)(), const QList<QKeySequence> &keys)
{
    QAction *action = m_tools->addAction(text);
    action->setObjectName(name);
    if (!keys.isEmpty())
        action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// Grows while the counting runs; it is the report's final count only once pagesCounted() is true.
int ReportPreview::pageCount() const
{
    return m_pages->pageCount();
}

bool ReportPreview::pagesCounted() const
{
    return m_pages->counted();
}

// Blocks until the whole report is counted, and returns at once if it already is. Afterwards
// pageCount() is final.
void ReportPreview::countPages()
{
    if (m_pages->counted())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pages->countAll();
    QApplication::restoreOverrideCursor();
    pagesKnown();
}

void ReportPreview::countMore()
{
    m_pages->count(INT_MAX, kCountSliceMs);
    pagesKnown();
}

// The page box, the page count and the outline as far as the pages are known.
void ReportPreview::pagesKnown()
{
    if (m_pages->counted()) {
        // The outline waits for the end of the count, when its entries are complete.
        m_counting->stop();
        buildOutline();
    }
    // Blocked so that a value adjusted to the new maximum does not come back through valueChanged
    // into setCurrentPage().
    m_pageBox->blockSignals(true);
    m_pageBox->setMaximum(qMax(1, pageCount()));
    m_pageBox->blockSignals(false);
    m_pageTotal->setText(m_pages->counted() ? QStringLiteral(" di %1 ").arg(pageCount())
                                            : QStringLiteral(" di %1\u2026 ").arg(pageCount()));
    // The inner qMax keeps the page at 0 for a report without pages.
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
    updateView();
}

void ReportPreview::buildOutline()
{
    m_outline->clear();
    std::vector<QTreeWidgetItem *> parents;
    for (const OutlineEntry &entry : m_pages->outline()) {
        auto *item = new QTreeWidgetItem(QStringList{entry.title});
        item->setData(0, Qt::UserRole, entry.page);
        // parents holds the chain of items down to the previous entry. Cutting it to the entry's
        // level leaves its parent last: for levels 0, 1, 1, 0 the third entry drops the second and
        // hangs under the first, and the fourth empties the chain and becomes a top item. This
        // relies on an entry being at most one level deeper than the one before it.
        parents.resize(size_t(qMax(0, entry.level)));
        if (parents.empty())
            m_outline->addTopLevelItem(item);
        else
            parents.back()->addChild(item);
        parents.push_back(item);
    }
    m_outline->expandAll();
    m_outline->setVisible(!m_pages->outline().empty());
}

// The page must be below pageCount(). The paginator keeps only the last few pages placed, so use
// the reference before asking for others.
const LaidOutPage &ReportPreview::page(int page) const
{
    return m_pages->page(page);
}

// Lays out the whole report at the first call and keeps it until the dialog goes, so it costs
// memory for all pages, unlike page().
const LaidOutReport &ReportPreview::laidOut() const
{
    if (!m_whole)
        m_whole = std::make_unique<LaidOutReport>(ReportLayouter::layout(m_report));
    return *m_whole;
}

SheetPlacement ReportPreview::sheetOf(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    // Without a chosen paper the sheet is the page itself: only its size is set, while offset and
    // scale keep their defaults.
    if (!m_paper) {
        SheetPlacement sheet;
        sheet.sheetMm = m_pages->pageSizeMm(page);
        return sheet;
    }
    return ReportRenderer::placeOnSheet(m_pages->page(page), *m_report, &*m_paper);
}

void ReportPreview::updateView()
{
    // A fixed zoom does not depend on the page or the window, so it is left alone.
    if (m_zoomMode != ZoomMode::Fixed && pageCount() > 0) {
        const QSizeF mm = sheetOf(m_page).sheetMm;
        const QSize area = m_scroll->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
        const double perMm = m_view->logicalDpiX() / 25.4;
        // The zoom at which the page fills the room inside the gaps. With 800 x 600 pixels free at
        // 96 dpi, an A4 page gives 1.008 by width and 0.535 by height: fitting the width shows
        // 101%, the whole page 53%.
        const double byWidth = area.width() / (mm.width() * perMm);
        const double byHeight = area.height() / (mm.height() * perMm);
        m_zoom = m_zoomMode == ZoomMode::FitWidth ? byWidth : qMin(byWidth, byHeight);
        m_zoom = qBound(kMinZoom, m_zoom, kMaxZoom);
    }
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    // Blocked because the new value would otherwise call setCurrentPage() from within its own
    // update.
    m_pageBox->blockSignals(true);
    m_pageBox->setValue(m_page + 1);
    m_pageBox->blockSignals(false);
    m_view->updateSize();
}

void ReportPreview::setCurrentPage(int page)
{
    // A page beyond those known is counted up to, without a time limit. If the report ends
    // earlier, the clamp below settles on its last page.
    if (page >= pageCount() && !m_pages->counted()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pages->count(page + 1);
        QApplication::restoreOverrideCursor();
        pagesKnown();
    }
    page = qBound(0, page, qMax(0, pageCount() - 1));
    // Both must agree before the call is skipped: a box showing another number than the page still
    // has to be put right by updateView().
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    updateView();
    // A new page starts at its top; wheel() moves to the end afterwards when it turns backwards.
    m_scroll->verticalScrollBar()->setValue(0);
}

namespace {

// The keys that turn the pages: Home, End, Page Up and Page Down, with or without Ctrl.
bool isPageKey(const QKeyEvent *key)
{
    // The flag for the numeric pad is dropped, so its keys count like the others.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ControlModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // With Ctrl these two stay with the focused widget, as no action of the window uses them.
        return mods == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Qt offers a key to the focused widget this way before it tries the shortcuts, and a widget
    // that accepts it keeps the key.
    if (event->type() == QEvent::ShortcutOverride && watched != m_scroll->viewport()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // In the page and find boxes Home and End move the cursor of the text typed.
        const bool typing = (watched == m_pageBox || watched == m_findBox) &&
                            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
        // So Ctrl+Home in the find box goes to the first page, while Home alone moves the text
        // cursor.
        if (isPageKey(key) && !typing) {
            event->ignore(); // not the widget's: the window's short-cut takes it
            return true;
        }
    }
    if (watched == m_scroll->viewport()) {
        // The event is not swallowed: the viewport still has to handle its own resize.
        if (event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Fixed)
            updateView();
        if (event->type() == QEvent::Wheel && wheel(static_cast<QWheelEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Ctrl and the wheel zoom; the wheel past a page's end turns to the next page (its
// top), past its top to the one before (its end). True when the wheel was used so.
bool ReportPreview::wheel(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways movement is left to the scroll area.
    if (delta == 0)
        return false;
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta > 0)
            zoomIn();
        else
            zoomOut();
        return true;
    }
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A page that fits the window has its bar at both ends at once, so the wheel turns it straight
    // away. On the last known page the turn is still tried while counting runs, since nextPage()
    // can count further.
    if (delta < 0 && bar->value() >= bar->maximum() &&
        (m_page + 1 < pageCount() || !m_pages->counted())) {
        nextPage();
        return true;
    }
    if (delta > 0 && bar->value() <= bar->minimum() && m_page > 0) {
        previousPage();
        // Has to follow previousPage(), which scrolls to the top.
        bar->setValue(bar->maximum());
        return true;
    }
    return false;
}

void ReportPreview::firstPage()
{
    setCurrentPage(0);
}
void ReportPreview::previousPage()
{
    // On the first page this asks for -1, which setCurrentPage() clamps to 0.
    setCurrentPage(m_page - 1);
}
void ReportPreview::nextPage()
{
    setCurrentPage(m_page + 1);
}
void ReportPreview::lastPage()
{
    // Without the full count this would stop at the last page known so far.
    countPages();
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
void ReportPreview::focusFind()
{
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    // Selected so that typing replaces the previous search.
    m_findBox->selectAll();
}

// A fitting mode stays in force, following window resizes and page sizes, until setZoom() fixes
// the zoom.
void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    updateView();
}

void ReportPreview::setZoom(double zoom)
{
    // Leaves the fitting mode first, or updateView() would overwrite the zoom set here.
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

// Returns the number of hits in the whole report and turns to one of them; an empty text only
// clears the search.
int ReportPreview::find(const QString &text)
{
    if (m_findBox->text() != text) {
        // The hits are reset just below, so the textChanged handler need not run as well.
        m_findBox->blockSignals(true);
        m_findBox->setText(text);
        m_findBox->blockSignals(false);
    }
    m_hits.clear();
    m_currentHit = -1;
    if (!text.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Over every page, keeping only the hits.
        m_pages->find(text, m_hits);
        QApplication::restoreOverrideCursor();
        // The search can leave more pages known, and the page box has to accept them before
        // showHit() turns to one.
        pagesKnown();
    }
    // The first hit from the page on the screen onwards.
    for (size_t i = 0; i < m_hits.size(); ++i)
        if (m_hits[i].page >= m_page) {
            m_currentHit = int(i);
            break;
        }
    // Nothing from here on, so the search wraps round. With hits on pages 2, 5 and 9, searching
    // from page 6 shows the one on page 9, and from page 10 the one on page 2.
    if (m_currentHit < 0 && !m_hits.empty())
        m_currentHit = 0;
    showHit();
    return int(m_hits.size());
}

void ReportPreview::findNext()
{
    // The text may have changed since the last search, so it is searched anew; find() shows a hit
    // itself, so no step follows.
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
    // The size is added because -1 % 3 is -1 in C++: from hit 0 of 3 this gives (0 - 1 + 3) % 3 =
    // 2, the last one.
    m_currentHit = (m_currentHit - 1 + int(m_hits.size())) % int(m_hits.size());
    showHit();
}

// In the page's own reference pixels, before any placing on a sheet. The total is -1 under the
// same condition as in painting, so both work from the same value.
QRectF ReportPreview::hitRect(const TextHit &hit) const
{
    if (hit.page < 0 || hit.page >= pageCount())
        return {};
    return ReportRenderer::hitRect(m_pages->page(hit.page), hit.page,
                                   m_pages->counted() ? pageCount() : -1, hit);
}

void ReportPreview::showHit()
{
    // No current hit means either that nothing was searched for or that nothing was found; only
    // the second gets a message.
    if (m_currentHit < 0) {
        m_findStatus->setText(m_findBox->text().isEmpty() ? QString()
                                                          : QStringLiteral(" Testo non trovato"));
        m_view->update();
        return;
    }
    m_findStatus->setText(QStringLiteral(" %1 di %2").arg(m_currentHit + 1).arg(m_hits.size()));
    const TextHit &hit = m_hits[size_t(m_currentHit)];
    // Turned before the position is worked out, as a fitting zoom may change with the page's size
    // and dpi() reads it.
    setCurrentPage(hit.page);
    const SheetPlacement sheet = sheetOf(hit.page);
    const QRectF r = hitRect(hit);
    // From page to sheet, then to screen pixels, then past the gap. With an offset of (10, 10) and
    // a scale of 0.5, a centre at (100, 40) lies at (60, 30) on the sheet.
    const QPointF onSheet = sheet.offset + r.center() * sheet.scale;
    const double scale = m_view->dpi() / ReportUnits::kDpi;
    const QPointF c = onSheet * scale + QPointF(kPageGap, kPageGap);
    m_scroll->ensureVisible(int(c.x()), int(c.y()), 60, 60);
    // Needed when the hit is on the page already shown: setCurrentPage() then returns early and
    // the mark of the current hit would not move.
    m_view->update();
}

// The chosen paper, else the page of the first layout, else the defaults for a report without
// layouts.
PageSetup ReportPreview::pageSetup() const
{
    if (m_paper)
        return *m_paper;
    return m_report->layouts.empty() ? PageSetup() : m_report->layouts.front().page;
}

void ReportPreview::applyPageSetup(const PageSetup &setup)
{
    PageSetup paper = setup;
    // A sheet of paper has a fixed length, even if the setup came from a layout with an endless
    // page.
    paper.endless = false;
    m_paper = paper;
    // The pages and their texts stay as they are: the hits too.
    updateView();
}

void ReportPreview::openPageSetup()
{
    PageSetupDialog dialog(pageSetup(), this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageSetup(dialog.pageSetup());
}

void ReportPreview::openPrintDialog()
{
    // The dialog's highest page number must be the final count.
    countPages();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (dialog.exec() == QDialog::Accepted)
        print(printer);
}

namespace {

// The printer's page for a sheet: a standard paper (turned when the sheet lies
// wide) where the sheet is one, so the printer feeds it as it should, else the
// sheet's exact size.
QPageLayout printerLayout(const QSizeF &mm)
{
    const bool wide = mm.width() > mm.height();
    // Standard sizes are matched upright: a sheet of 297 x 210 mm is turned to 210 x 297,
    // recognised as A4 and returned as A4 landscape.
    const QSizeF upright = wide ? mm.transposed() : mm;
    const QPageSize standard(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    if (standard.id() != QPageSize::Custom)
        return QPageLayout(standard, wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    // The sides are given as the sheet lies, so the orientation stays portrait; landscape would
    // swap them.
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void ReportPreview::print(QPrinter &printer)
{
    countPages();
    if (pageCount() == 0)
        return;
    int from = 0;
    int to = pageCount() - 1;
    // The printer's pages count from 1, and 0 means no range was set. Pages 3 to 20 of a report of
    // 10 become 2 to 9 here; an end before the start prints the first page alone.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    // Positions count from the paper's edge rather than from the printable area, matching the
    // sheet placement.
    printer.setFullPage(true);
    // Set before the painter begins, for the first sheet; a later change takes effect only with
    // the next newPage(), hence the order inside the loop.
    printer.setPageLayout(printerLayout(sheetOf(from).sheetMm));
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    ExportProgress progress(this, to - from + 1);
    const int count = pageCount();
    for (int p = from; p <= to; ++p) {
        const SheetPlacement sheet = sheetOf(p);
        if (p > from) {
            printer.setPageLayout(printerLayout(sheet.sheetMm));
            printer.newPage();
        }
        // Saved and restored for each page, or the scaling would multiply from one page to the
        // next.
        painter.save();
        const double dpi = printer.resolution();
        painter.scale(dpi / ReportUnits::kDpi, dpi / ReportUnits::kDpi);
        // Unlike on the screen, no search hits are passed along, and the total is final.
        ReportRenderer::paintOnSheet(painter, sheet, m_pages->page(p), p, count);
        painter.restore();
        // A false from step() ends the job: the printer drops it, and the pages left are not
        // painted.
        if (!progress.step(p - from + 1)) {
            printer.abort();
            break;
        }
    }
    painter.end();
}

namespace {

// Letter case is ignored, so "a.PDF" stays as it is, while "a.txt" becomes "a.txt.pdf".
QString withSuffix(QString name, const QString &suffix)
{
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return name;
}

} // namespace

// True only when the file was written. Leaving the file dialog or cancelling the export gives
// false without an error message.
bool ReportPreview::exportPdf()
{
    const QString chosen = m_dialogs.saveFileName(QStringLiteral("Esporta in PDF"), QString(),
                                                  QStringLiteral("File PDF (*.pdf)"));
    if (chosen.isEmpty())
        return false;
    const QString path = withSuffix(chosen, QStringLiteral(".pdf"));
    // Done after the file is chosen, so leaving the dialog does not cost a full count; the
    // progress below needs the final number.
    countPages();
    PdfOptions options;
    // The paper chosen in the preview, if there is one, applies to the file too.
    options.paper = m_paper;
    ExportProgress progress(this, pageCount());
    const ExportResult result = PdfWriter::write(
        *m_pages, path, options, [&progress](int done, int) { return progress.step(done); });
    if (result.ok)
        m_dialogs.tellFileSaved(QStringLiteral("Esporta in PDF"), path);
    else if (!result.cancelled)
        m_dialogs.error(QStringLiteral("Errore"), result.message);
    return result.ok;
}

bool ReportPreview::exportSpreadsheet()
{
    const QString chosen = m_dialogs.saveFileName(QStringLiteral("Esporta in XLS"), QString(),
                                                  QStringLiteral("XLS (*.XLS)"));
    if (chosen.isEmpty())
        return false;
    const QString path = withSuffix(chosen, QStringLiteral(".xls"));
    // Written from the report's data rather than from its pages, so neither the page count nor the
    // chosen paper is needed.
    const ExportResult result = SpreadsheetWriter::write(*m_report, path, this);
    if (result.ok)
        m_dialogs.tellFileSaved(QStringLiteral("Esporta in XLS"), path);
    else if (!result.cancelled)
        m_dialogs.error(QStringLiteral("Errore"), result.message);
    return result.ok;
}

// Draws the page with its search marks as on the screen, but at the given resolution instead of
// the zoom. An unknown page gives a null image.
QImage ReportPreview::renderPage(int page, double dpi) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const SheetPlacement sheet = sheetOf(page);
    const QSizeF mm = sheet.sheetMm;
    // Rounded up as in the view: an A4 sheet at 300 dpi becomes 2481 x 3508 pixels.
    QImage image(qCeil(mm.width() / 25.4 * dpi), qCeil(mm.height() / 25.4 * dpi),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(dpi / ReportUnits::kDpi, dpi / ReportUnits::kDpi);
    ReportRenderer::paintOnSheet(p, sheet, m_pages->page(page), page,
                                 m_pages->counted() ? pageCount() : -1, m_hits, m_currentHit);
    return image;
}
