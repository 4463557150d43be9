#pragma once

#include "reports/laidoutreport.h"

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

// A place where a searched text was found: item `item` of page `page`, line
// `line`, characters from `start` for `length`.
struct TextHit
{
    int page = 0;
    int item = 0;
    int line = 0;
    int start = 0;
    int length = 0;
};

// Where a laid-out page stands on the sheet it is printed on: the sheet's sides as
// it lies (mm), and the page's scale and top-left corner on it (reference units).
struct SheetPlacement
{
    QSizeF sheetMm;
    double scale = 1;
    QPointF offset;
};

// Draws laid-out pages onto any painter: the screen, a printer, a PDF writer. The
// one place that turns items into ink, so preview, printout and file agree.
namespace ReportRenderer {

// The painter's coordinates must be reference units from the page's top-left.
// `page` of `pageCount` fills in the page number and count.
void paintPage(QPainter &painter, const LaidOutPage &laid, int page, int pageCount,
               const std::vector<TextHit> &highlights = {}, int current = -1);
void paintPage(QPainter &painter, const LaidOutReport &report, int page,
               const std::vector<TextHit> &highlights = {}, int current = -1);
// Scales reference units to a device of `dpiX` by `dpiY` dots per inch first.
void paintPageAt(QPainter &painter, const LaidOutPage &laid, int page, int pageCount, double dpiX,
                 double dpiY, const std::vector<TextHit> &highlights = {}, int current = -1);
void paintPageAt(QPainter &painter, const LaidOutReport &report, int page, double dpiX, double dpiY,
                 const std::vector<TextHit> &highlights = {}, int current = -1);
// The rectangle (reference units) a hit covers on its page, where the text is
// drawn (justified lines included).
QRectF hitRect(const LaidOutPage &laid, int page, int pageCount, const TextHit &hit);
QRectF hitRect(const LaidOutReport &report, const TextHit &hit);
// The page on a sheet of its own size, or with `paper` on that paper as a printer's
// "fit to page" does: the page's printed area (the page less its own margins)
// scaled to the paper less the paper's margins, and centred there.
SheetPlacement placeOnSheet(const LaidOutPage &laid, const Report &report,
                            const PageSetup *paper = nullptr);
// The page drawn at its place on the sheet; the painter in reference units from
// the sheet's top-left corner.
void paintOnSheet(QPainter &painter, const SheetPlacement &sheet, const LaidOutPage &laid, int page,
                  int pageCount, const std::vector<TextHit> &highlights = {}, int current = -1);
// Every place `needle` occurs (letter case ignored) on one page, appended to `hits`.
void findOnPage(const LaidOutPage &laid, int page, int pageCount, const QString &needle,
                std::vector<TextHit> &hits);
// Every place `needle` occurs, in page order.
std::vector<TextHit> find(const LaidOutReport &report, const QString &needle);

} // namespace ReportRenderer
