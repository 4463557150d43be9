/*
 * Lays a whole report out in one go, running the paginator's steps page by page, and leaves page
 * numbers as tokens in the placed lines, for pageLines() to fill in when they are read.
 */
#include "reports/reportlayouter.h"

#include "reports/reportevaluator.h"
#include "reports/reportpaginator.h"

QStringList pageLines(const PlacedItem &placed, int page, int pageCount)
{
    QStringList lines = placed.lines;
    // Pages are 0-based here, printed from 1.
    for (QString &line : lines)
        if (ReportEvaluator::hasPageTokens(line))
            line = ReportEvaluator::fillPageTokens(line, page + 1, pageCount);
    return lines;
}

QStringList LaidOutReport::linesOf(int page, const PlacedItem &placed) const
{
    return pageLines(placed, page, pageCount());
}

namespace ReportLayouter {

LaidOutReport layout(const std::shared_ptr<const Report> &report)
{
    LaidOutReport out;
    out.report = report;
    if (report->layouts.empty())
        return out;
    const ReportPaginator steps(report);
    ReportPaginator::Start start;
    // Ends because a page either takes in a band or moves on to the next layout.
    while (start.layout >= 0) {
        LaidOutPage page;
        start = steps.layoutPage(start, int(out.pages.size()), true, &page, &out.outline);
        out.pages.push_back(std::move(page));
    }
    return out;
}

} // namespace ReportLayouter
