#pragma once

#include "reports/laidoutreport.h"
#include "reports/reportrenderer.h"

#include <climits>
#include <list>
#include <memory>
#include <vector>

// A report laid out one page at a time, for reports of any length. Counting finds
// where every page begins, measuring only what decides a band's height (the
// growing texts), so the page count of a long report is known long before its
// pages are placed; a page is then placed on demand from where it begins, exactly
// as ReportLayouter places it in one go. What is kept grows with the page count by
// a few bytes a page, plus the few pages placed last.
class ReportPaginator
{
public:
    explicit ReportPaginator(std::shared_ptr<const Report> report);
    ~ReportPaginator();
    ReportPaginator(const ReportPaginator &) = delete;
    ReportPaginator &operator=(const ReportPaginator &) = delete;

    const std::shared_ptr<const Report> &report() const { return m_report; }

    // Counts on until `pages` pages are known or the report ends, or until
    // `budgetMs` milliseconds have passed (negative: no limit).
    void count(int pages = INT_MAX, int budgetMs = -1);
    void countAll() { count(); }
    // Every page is known, and pageCount() is the report's page count.
    bool counted() const { return m_counted; }
    // The pages known so far.
    int pageCount() const { return int(m_starts.size()) - (m_counted ? 0 : 1); }
    // The outline entries of the pages known so far.
    const std::vector<OutlineEntry> &outline() const { return m_outline; }

    // Page `index` (0-based, below pageCount()) placed; the last few are kept.
    const LaidOutPage &page(int index);
    // The page's sides as it lies, in millimetres.
    QSizeF pageSizeMm(int index);
    // Every place `needle` occurs (letter case ignored) in the whole report, in page
    // order, appended to `hits`: those ReportRenderer::findOnPage() finds on each
    // page, without placing the pages.
    void find(const QString &needle, std::vector<TextHit> &hits);

    // Where a page begins: the layout, its next band instance (headers, then the
    // data bands row by row, then the footers) and whether the layout's title comes
    // first. Exposed for the layouter, which runs the same steps in one go.
    struct Start
    {
        int layout = 0;
        int next = 0;
        bool first = true;
    };
    // Lays out one page from `start`; `place` false only measures (no items, no
    // page size for endless pages) and records the outline entries. The start of
    // the next page, or layout -1 at the report's end.
    Start layoutPage(const Start &start, int pageIndex, bool place, LaidOutPage *out,
                     std::vector<OutlineEntry> *outline) const;

private:
    std::shared_ptr<const Report> m_report;
    std::vector<Start> m_starts; // of every page known, and of the next one while counting
    std::vector<OutlineEntry> m_outline;
    bool m_counted = false;
    struct Cached
    {
        int index;
        LaidOutPage page;
    };
    std::list<Cached> m_cache; // the latest first
};
