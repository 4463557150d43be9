/*
 * Finds where the pages of a report begin, and places or searches single pages from those starts.
 * Instances numbers a layout's bands so that a position is one integer; PageRun fills one page
 * from there and returns the first instance left over, which layoutPage() turns into the next
 * start. The same run serves counting, placing and searching. All three must come to the same band
 * heights, or a page placed later would not match the start counted for it.
 */
#include "reports/reportpaginator.h"

#include "formats/formats.h"
#include "reports/reportevaluator.h"
#include "reports/reportrenderer.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace ReportUnits;

namespace {

// A reference returned by page() lasts until its page leaves the cache, which takes requests for
// six other pages.
constexpr size_t kCachedPages = 6;

// The bands of one layout in the order they are placed: the headers once, the data
// bands row by row, the footers once.
class Instances
{
public:
    // Keeps pointers into layout.bands, so the layout must outlive this object. Titles, page
    // headers and page footers are left out: PageRun places those itself.
    explicit Instances(const ReportLayout &layout)
    {
        bool hasData = false;
        for (const ReportBand &band : layout.bands) {
            if (band.kind == ReportBand::Kind::Header)
                m_headers.push_back(&band);
            else if (band.kind == ReportBand::Kind::Data) {
                m_data.push_back(&band);
                hasData = true;
            } else if (band.kind == ReportBand::Kind::Footer)
                m_footers.push_back(&band);
        }
        // Without data bands the row count is 0, so at() never divides by an empty m_data.
        m_rows = hasData && layout.data ? layout.data->rowCount() : 0;
    }

    int size() const
    {
        return int(m_headers.size()) + m_rows * int(m_data.size()) + int(m_footers.size());
    }

    // The band of instance `i` and its data row (-1 outside the data).
    const ReportBand &at(int i, int *row) const
    {
        *row = -1;
        // With 1 header, 2 data bands, 3 rows and 1 footer there are 1 + 3 * 2 + 1 = 8 instances.
        // Instance 4 is number 3 in the data: row 3 / 2 = 1, band 3 % 2 = 1. Instance 7 is number
        // 6, past the 6 data instances, so footer 0.
        const int headers = int(m_headers.size());
        if (i < headers)
            return *m_headers[size_t(i)];
        i -= headers;
        const int data = m_rows * int(m_data.size());
        if (i < data) {
            *row = i / int(m_data.size());
            return *m_data[size_t(i % int(m_data.size()))];
        }
        return *m_footers[size_t(i - data)];
    }

private:
    std::vector<const ReportBand *> m_headers, m_data, m_footers;
    int m_rows = 0;
};

// One page of one layout: the title (on the layout's first page), the page
// headers, band instances while they fit, the page footers at the bottom.
class PageRun
{
public:
    PageRun(const Report &report, const ReportLayout &layout, int index, bool place)
        : m_layout(layout), m_index(index), m_place(place), m_eval(report, layout)
    {
        init();
    }

    // Finds `needle` instead of placing: every text is read, but only those that
    // hold the needle (or a page number) are broken into lines and searched.
    PageRun(const Report &report, const ReportLayout &layout, int index, const QString &needle,
            int pageCount, std::vector<TextHit> &hits)
        : m_layout(layout), m_index(index), m_place(false), m_eval(report, layout),
          m_needle(&needle), m_pageCount(pageCount), m_hits(&hits)
    {
        // A needle like "1.250" may sit inside an amount, so amounts must be formatted for it; one
        // character outside this set rules them out.
        const QString numberCharacters =
            QStringLiteral("0123456789.,-+ \u00a0") + Formats::currencySymbol();
        m_needleFitsNumbers = std::all_of(needle.begin(), needle.end(), [&](QChar c) {
            return numberCharacters.contains(c, Qt::CaseInsensitive);
        });
        init();
    }

private:
    void init()
    {
        m_pageSize = m_layout.page.sizeMm();
        m_top = fromMm(m_layout.page.marginsMm.top());
        m_left = fromMm(m_layout.page.marginsMm.left());
        m_endless = m_layout.page.endless;
        double footers = 0;
        for (const ReportBand &band : m_layout.bands)
            if (band.kind == ReportBand::Kind::PageFooter)
                footers += fromMm(band.heightMm);
        m_bottomLimit = fromMm(m_pageSize.height() - m_layout.page.marginsMm.bottom()) - footers;
    }

public:
    // Places from instance `next` on; the first instance that does not fit.
    int run(const Instances &instances, int next, bool first, int pageIndex, LaidOutPage *out,
            std::vector<OutlineEntry> *outline)
    {
        // A non-null `out` needs a run made with place true, because put() reads the lines that
        // measure() stores for placing.
        m_out = out;
        m_outline = outline;
        m_pageIndex = pageIndex;
        if (m_out) {
            m_out->sizeMm = m_pageSize;
            m_out->layout = m_index;
            m_out->items.clear();
        }
        m_y = m_top;
        if (first)
            placeAll(ReportBand::Kind::Title, -1);
        placeAll(ReportBand::Kind::PageHeader, -1);
        if (first && m_outline && !m_layout.outlineTitle.isEmpty())
            m_outline->push_back({m_layout.outlineTitle, m_pageIndex, toMm(m_top), 0});
        m_contentStart = m_y;
        const int total = instances.size();
        while (next < total) {
            int row = -1;
            const ReportBand &band = instances.at(next, &row);
            const Measured m = measure(band, row);
            // The first instance goes on the page even when it is too tall or starts a new page;
            // otherwise `next` would not advance and the pages would have no end. The 0.01 absorbs
            // rounding: with a limit of 1000, a band of 50 at 950 still fits if the sum comes to
            // 1000.004.
            if (!m_endless && m_y > m_contentStart &&
                (band.startsNewPage || m_y + m.height > m_bottomLimit + 0.01))
                break;
            // Before m_y moves on, so that the entry points at the band's top.
            addOutline(band, row);
            put(band, m, row, m_y);
            m_y += m.height;
            ++next;
        }
        finishPage();
        return next;
    }

private:
    struct Measured
    {
        double height = 0;
        double growth = 0;
        std::vector<QStringList> lines; // per item
        std::vector<double> itemGrowth;
    };

    void finishPage()
    {
        // On an endless page the footers follow the content; elsewhere they begin at the limit
        // kept free for them, however full the page is.
        double y = m_endless ? m_y : m_bottomLimit;
        for (const ReportBand &band : m_layout.bands) {
            if (band.kind != ReportBand::Kind::PageFooter)
                continue;
            const Measured m = measure(band, -1);
            put(band, m, -1, y);
            y += m.height;
        }
        if (m_endless && m_out) {
            const double bottom = fromMm(m_layout.page.marginsMm.bottom());
            m_out->sizeMm.setHeight(qMax(m_pageSize.height(), toMm(y + bottom)));
            const double right = fromMm(m_layout.page.marginsMm.right());
            m_out->sizeMm.setWidth(qMax(m_pageSize.width(), toMm(m_maxRight + right)));
        }
    }

    void placeAll(ReportBand::Kind kind, int row)
    {
        for (const ReportBand &band : m_layout.bands)
            if (band.kind == kind) {
                const Measured m = measure(band, row);
                addOutline(band, row);
                put(band, m, row, m_y);
                m_y += m.height;
            }
    }

    void addOutline(const ReportBand &band, int row)
    {
        if (!m_outline || (band.outlineText.isEmpty() && band.outlineColumn.isEmpty()))
            return;
        QString title = band.outlineText;
        if (!band.outlineColumn.isEmpty() && m_layout.data && row >= 0) {
            const int c = m_layout.data->columnIndex(band.outlineColumn);
            title = ReportEvaluator::format(m_layout.data->value(row, c), ValueFormat::Text).text;
        }
        const int level = m_layout.outlineTitle.isEmpty() ? 0 : 1;
        m_outline->push_back({title, m_pageIndex, toMm(m_y), level});
    }

    // Only the growing texts decide a band's height: when nothing is placed, the
    // other texts are neither read nor broken into lines.
    Measured measure(const ReportBand &band, int row)
    {
        // Counting looks at growing texts, placing at every text, searching at the growing ones
        // and those that may hold the needle. Growing texts are broken into lines in all three, as
        // their lines set the height and so where the page ends.
        Measured m;
        const size_t n = band.items.size();
        if (m_place || m_needle) {
            m.lines.resize(n);
            m.itemGrowth.assign(n, 0);
        }
        for (size_t i = 0; i < n; ++i) {
            const ReportItem &item = band.items[i];
            if (!item.isText() || (!m_place && !m_needle && !item.grows))
                continue;
            // A searched text no amount can show: amounts are not formatted to be
            // searched (their value alone says they are amounts).
            const bool numberless =
                m_needle && !m_needleFitsNumbers && !item.grows &&
                (item.format == ValueFormat::Money || item.format == ValueFormat::Integer);
            const ItemValue value = m_eval.evaluate(item, row, !numberless);
            if (numberless && value.text.isEmpty())
                continue;
            const QString &text = value.text;
            // A text with page tokens is kept though the needle is not in it yet: "[Page#]" may
            // become "12" in findIn().
            if (m_needle && !item.grows && !text.contains(*m_needle, Qt::CaseInsensitive) &&
                !ReportEvaluator::hasPageTokens(text))
                continue;
            const double w = fromMm(item.rectMm.width());
            QStringList lines = ReportText::breakLines(text, item.style, w);
            if (item.grows) {
                // With a padding of 2 and lines of 14, three lines need 2 * 2 + 3 * 14 = 46; a box
                // of 18 then grows by 28. A text shorter than its box does not shrink it.
                const double needed = 2 * ReportText::paddingY() +
                                      double(lines.size()) * ReportText::lineHeight(item.style);
                const double have = fromMm(item.rectMm.height());
                if (needed > have) {
                    if (m_place)
                        m.itemGrowth[i] = needed - have;
                    // Texts in a band grow side by side: with growths of 28 and 14 the band grows
                    // by 28, not 42.
                    m.growth = qMax(m.growth, needed - have);
                }
            }
            if (m_place || m_needle)
                m.lines[i] = std::move(lines);
        }
        m.height = fromMm(band.heightMm) + m.growth;
        return m;
    }

    void put(const ReportBand &band, const Measured &m, int row, double y)
    {
        if (m_needle) {
            findIn(band, m);
            return;
        }
        if (!m_out) {
            if (m_endless)
                for (const ReportItem &item : band.items)
                    m_maxRight = qMax(m_maxRight, m_left + fromMm(item.rectMm.right()));
            return;
        }
        auto &items = m_out->items;
        for (size_t i = 0; i < band.items.size(); ++i) {
            const ReportItem &item = band.items[i];
            QRectF r(m_left + fromMm(item.rectMm.x()), y + fromMm(item.rectMm.y()),
                     fromMm(item.rectMm.width()), fromMm(item.rectMm.height()));
            // The first match wins. With a band growth of 28 and an own growth of 14, an item
            // anchored at the bottom moves down 28, a stretching one gets 28 taller, a growing one
            // 14.
            if (item.anchorBottom)
                r.translate(0, m.growth);
            else if (item.stretch)
                r.setHeight(r.height() + m.growth);
            else if (item.grows)
                r.setHeight(r.height() + m.itemGrowth[i]);
            m_maxRight = qMax(m_maxRight, r.right());
            PlacedItem placed;
            // Points into the report, which must outlive the page.
            placed.item = &item;
            placed.rect = r;
            placed.row = row;
            placed.lines = m.lines[i];
            items.push_back(std::move(placed));
        }
    }

    // The hits of the band's items, numbered as they would be placed on the page.
    void findIn(const ReportBand &band, const Measured &m)
    {
        // m_itemIndex counts items without lines too and runs on from band to band, so it equals
        // the item's index in LaidOutPage::items.
        for (size_t i = 0; i < band.items.size(); ++i, ++m_itemIndex) {
            if (m.lines[i].isEmpty())
                continue;
            PlacedItem placed;
            placed.lines = m.lines[i];
            const QStringList lines = pageLines(placed, m_pageIndex, m_pageCount);
            for (int l = 0; l < lines.size(); ++l) {
                // Matches do not overlap: "aa" in "aaaa" gives 0 and 2. An empty needle would not
                // move `at` on; find() returns before it gets here.
                qsizetype at = 0;
                while ((at = lines.at(l).indexOf(*m_needle, at, Qt::CaseInsensitive)) >= 0) {
                    m_hits->push_back(
                        {m_pageIndex, m_itemIndex, l, int(at), int(m_needle->size())});
                    at += m_needle->size();
                }
            }
        }
    }

    const ReportLayout &m_layout;
    int m_index;
    bool m_place;
    ReportEvaluator m_eval;
    const QString *m_needle = nullptr;
    bool m_needleFitsNumbers = false; // made of what an amount's text may hold
    int m_pageCount = 0;
    std::vector<TextHit> *m_hits = nullptr;
    int m_itemIndex = 0;
    LaidOutPage *m_out = nullptr;
    std::vector<OutlineEntry> *m_outline = nullptr;
    QSizeF m_pageSize;
    double m_top = 0;
    double m_left = 0;
    double m_y = 0;
    double m_contentStart = 0;
    double m_bottomLimit = 0;
    double m_maxRight = 0;
    int m_pageIndex = 0;
    bool m_endless = false;
};

} // namespace

// The first start is known without measuring, so m_starts begins with one entry; a report without
// layouts has no page and is counted at once.
ReportPaginator::ReportPaginator(std::shared_ptr<const Report> report) : m_report(std::move(report))
{
    m_starts.push_back({0, 0, true});
    m_counted = m_report->layouts.empty();
    if (m_counted)
        m_starts.clear();
}

ReportPaginator::~ReportPaginator() = default;

ReportPaginator::Start ReportPaginator::layoutPage(const Start &start, int pageIndex, bool place,
                                                   LaidOutPage *out,
                                                   std::vector<OutlineEntry> *outline) const
{
    const ReportLayout &layout = m_report->layouts[size_t(start.layout)];
    const Instances instances(layout);
    PageRun run(*m_report, layout, start.layout, place);
    const int next = run.run(instances, start.next, start.first, pageIndex, out, outline);
    // A layout without band instances still gives one page, with its title and page headers,
    // before the next layout begins.
    if (next < instances.size())
        return {start.layout, next, false};
    if (start.layout + 1 < int(m_report->layouts.size()))
        return {start.layout + 1, 0, true};
    return {-1, 0, false};
}

void ReportPaginator::count(int pages, int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_counted && pageCount() < pages) {
        // The last start belongs to the page not measured yet. In a report of three pages m_starts
        // grows from 1 to 3 while pageCount() gives 1 and 2; the third page returns layout -1,
        // nothing is pushed, and m_counted makes pageCount() 3.
        const Start next =
            layoutPage(m_starts.back(), int(m_starts.size()) - 1, false, nullptr, &m_outline);
        if (next.layout < 0)
            m_counted = true;
        else
            m_starts.push_back(next);
        // Tested after a page, so a call with pages left to count gets at least one further,
        // whatever the budget.
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    if (m_counted)
        m_starts.shrink_to_fit();
}

const LaidOutPage &ReportPaginator::page(int index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (it->index == index) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().page;
        }
    count(index + 1);
    Cached cached{index, {}};
    // No outline here: count() has recorded the entries, and a second pass would repeat them.
    if (index >= 0 && index < pageCount())
        layoutPage(m_starts[size_t(index)], index, true, &cached.page, nullptr);
    m_cache.push_front(std::move(cached));
    if (m_cache.size() > kCachedPages)
        m_cache.pop_back();
    return m_cache.front().page;
}

void ReportPaginator::find(const QString &needle, std::vector<TextHit> &hits)
{
    // The search needs the final count to fill [TotalPages#], and the start of every page.
    countAll();
    if (needle.isEmpty())
        return;
    const int count = pageCount();
    for (int p = 0; p < count; ++p) {
        const Start &start = m_starts[size_t(p)];
        const ReportLayout &layout = m_report->layouts[size_t(start.layout)];
        const Instances instances(layout);
        PageRun run(*m_report, layout, start.layout, needle, count, hits);
        run.run(instances, start.next, start.first, p, nullptr, nullptr);
    }
}

QSizeF ReportPaginator::pageSizeMm(int index)
{
    // Does not count on: an index not reached yet gives an empty size.
    if (index < 0 || index >= pageCount())
        return {};
    const ReportLayout &layout = m_report->layouts[size_t(m_starts[size_t(index)].layout)];
    if (!layout.page.endless)
        return layout.page.sizeMm();
    // Counting does not work out an endless page's size, so the page has to be placed.
    return page(index).sizeMm;
}
