#pragma once

#include "reports/laidoutreport.h"
#include "reports/reportrenderer.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class ReportPageView;

// The preview every report opens in ("Anteprima di stampa"): the pages as the
// engine laid them out, drawn by the same renderer the printout and the PDF use.
// Page navigation, zoom, find with the hits highlighted, page set-up (which lays
// the report out again), printing through the system's print dialog, export to
// PDF and to the spreadsheet format (file names asked through DM's dialogs), and
// the outline beside the page when the report has one.
class ReportPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPreview)
public:
    enum class ZoomMode { FitWidth, FitPage, Fixed };

    explicit ReportPreview(std::shared_ptr<const Report> report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const LaidOutReport &laidOut() const { return m_laidOut; }
    int pageCount() const { return m_laidOut.pageCount(); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);

    ZoomMode zoomMode() const { return m_zoomMode; }
    double zoom() const { return m_zoom; } // 1: the page's real size on the screen
    void setZoomMode(ZoomMode mode);
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();

    // Finds every place of `text` and goes to the first; the number of hits.
    int find(const QString &text);
    void findNext();
    void findPrevious();
    const std::vector<TextHit> &hits() const { return m_hits; }
    int currentHit() const { return m_currentHit; }

    PageSetup pageSetup() const;
    // Every layout of the report takes the paper, orientation and margins.
    void applyPageSetup(const PageSetup &setup);

    void print(QPrinter &printer);
    // Ask the file name, write; false when cancelled or failed (the user is told).
    bool exportPdf();
    bool exportSpreadsheet();

    // A page as the preview shows it, highlights included, at `dpi`.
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
    void relayout();
    void updateView();
    void showHit();
    void openPageSetup();
    void openPrintDialog();
    QAction *addAction(const QString &text, const QString &name, void (ReportPreview::*slot)());

    std::shared_ptr<const Report> m_report;
    LaidOutReport m_laidOut;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    double m_zoom = 1;
    std::vector<TextHit> m_hits;
    int m_currentHit = -1;
    QString m_lastFolder;

    class QToolBar *m_tools;
    class QToolBar *m_findTools;
    QSpinBox *m_pageBox;
    QLabel *m_pageTotal;
    QLineEdit *m_findBox;
    QLabel *m_findStatus;
    QTreeWidget *m_outline;
    QScrollArea *m_scroll;
    ReportPageView *m_view;

    friend class ReportPageView;
};
