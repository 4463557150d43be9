#pragma once

#include "reports/laidoutreport.h"
#include "reports/reportrenderer.h"

#include <QDialog>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTimer;
class QTreeWidget;
class ReportPageView;
class ReportPaginator;
class UserDialogs;

// The preview every report opens in ("Anteprima di stampa"): the pages as the
// engine lays them out, drawn by the same renderer the printout and the PDF use.
// The first page shows at once; the others are counted while the window is up
// (the page count reads "di 12…" until it is known) and each is laid out when it
// is shown, so a report of any length opens quickly and holds only a few pages.
// Page navigation (keys and wheel too), zoom, find over the whole report with the
// hits highlighted, page set-up (which fits the same pages to another paper, as a
// printer's "fit to page"), printing through the system's print dialog, export to
// PDF and to the spreadsheet format (file names asked through `dialogs`), and the
// outline beside the page when the report has one.
class ReportPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPreview)
public:
    enum class ZoomMode { FitWidth, FitPage, Fixed };

    ReportPreview(std::shared_ptr<const Report> report, UserDialogs &dialogs,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    const std::shared_ptr<const Report> &report() const { return m_report; }
    // The pages known so far; all of them once pagesCounted().
    int pageCount() const;
    bool pagesCounted() const;
    // Counts the remaining pages now.
    void countPages();
    // Page `page` as it is shown (valid until another page is asked for).
    const LaidOutPage &page(int page) const;
    // The whole report laid out in one go, made on the first call: for small
    // reports and for checking the pages shown against it.
    const LaidOutReport &laidOut() const;
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);

    ZoomMode zoomMode() const { return m_zoomMode; }
    double zoom() const { return m_zoom; } // 1: the page's real size on the screen
    void setZoomMode(ZoomMode mode);
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();

    // Finds every place of `text` in the whole report and goes to the first from
    // the page shown on; the number of hits.
    int find(const QString &text);
    void findNext();
    void findPrevious();
    const std::vector<TextHit> &hits() const { return m_hits; }
    int currentHit() const { return m_currentHit; }
    // The rectangle (reference units, on the page) of a hit.
    QRectF hitRect(const TextHit &hit) const;

    // The paper the pages are shown and printed on: the report's own until the
    // page set-up chooses another.
    PageSetup pageSetup() const;
    // The same pages fitted to the paper, orientation and margins of `setup`.
    void applyPageSetup(const PageSetup &setup);
    // Where page `page` stands on its sheet.
    SheetPlacement sheetOf(int page) const;

    // Page after page, with the progress dialog when it lasts.
    void print(QPrinter &printer);
    // Ask the file name, write; false when cancelled or failed. The user is told where
    // the file went (with "Apri" and "Apri cartella"), or of a failure.
    bool exportPdf();
    bool exportSpreadsheet();

    // A page's sheet as the preview shows it, highlights included, at `dpi`.
    QImage renderPage(int page, double dpi) const;
    QTreeWidget *outlinePanel() const { return m_outline; }

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void fitWidth();
    void fitPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeAction();
    void exportPdfAction();
    void exportSpreadsheetAction();
    void focusFind();
    void countMore();
    void pagesKnown();
    void buildOutline();
    bool wheel(class QWheelEvent *event);
    void updateView();
    void showHit();
    void openPageSetup();
    void openPrintDialog();
    QAction *addAction(const QString &text, const QString &name, void (ReportPreview::*slot)(),
                       const QList<QKeySequence> &keys = {});

    std::shared_ptr<const Report> m_report;
    UserDialogs &m_dialogs;
    std::unique_ptr<ReportPaginator> m_pages;
    mutable std::unique_ptr<LaidOutReport> m_whole;
    std::optional<PageSetup> m_paper;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    double m_zoom = 1;
    std::vector<TextHit> m_hits;
    int m_currentHit = -1;

    class QToolBar *m_tools;
    class QToolBar *m_findTools;
    QSpinBox *m_pageBox;
    QLabel *m_pageTotal;
    QLabel *m_zoomLabel;
    QLineEdit *m_findBox;
    QLabel *m_findStatus;
    QTreeWidget *m_outline;
    QScrollArea *m_scroll;
    ReportPageView *m_view;
    QTimer *m_counting;

    friend class ReportPageView;
};
