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

// Draws laid-out pages onto any painter: the screen, a printer, a PDF writer. The
// one place that turns items into ink, so preview, printout and file agree.
namespace ReportRenderer {

// The painter's coordinates must be reference units from the page's top-left.
void paintPage(QPainter &painter, const LaidOutReport &report, int page,
               const std::vector<TextHit> &highlights = {}, int current = -1);
// Scales reference units to a device of `dpiX` by `dpiY` dots per inch first.
void paintPageAt(QPainter &painter, const LaidOutReport &report, int page, double dpiX, double dpiY,
                 const std::vector<TextHit> &highlights = {}, int current = -1);
// The rectangle (reference units) a hit covers on its page.
QRectF hitRect(const LaidOutReport &report, const TextHit &hit);
// Every place `needle` occurs (letter case ignored), in page order.
std::vector<TextHit> find(const LaidOutReport &report, const QString &needle);

} // namespace ReportRenderer
