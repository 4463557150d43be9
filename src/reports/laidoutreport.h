#pragma once

#include "reports/report.h"

#include <QStringList>

#include <memory>
#include <vector>

// A report broken into pages: every item at its place on its page, in reference
// units (ReportUnits) from the page's top-left corner, texts already broken into
// lines. Page numbers and the page count are filled in when a page is drawn.
struct PlacedItem
{
    const ReportItem *item = nullptr;
    QRectF rect;
    QStringList lines; // text items only
    int row = -1;      // the data row of a data band
};

struct LaidOutPage
{
    QSizeF sizeMm;
    int layout = 0;
    std::vector<PlacedItem> items;
};

struct OutlineEntry
{
    QString title;
    int page = 0;
    double yMm = 0; // from the page's top
    int level = 0;
};

// The text of a placed item as drawn on page `page` (0-based) of `pageCount`, one
// line each: the page number and count filled in.
QStringList pageLines(const PlacedItem &placed, int page, int pageCount);

struct LaidOutReport
{
    std::shared_ptr<const Report> report; // owns the items the pages point at
    std::vector<LaidOutPage> pages;
    std::vector<OutlineEntry> outline;

    int pageCount() const { return int(pages.size()); }
    // The text of a placed item as drawn on page `page` (0-based), one line each.
    QStringList linesOf(int page, const PlacedItem &placed) const;
};
