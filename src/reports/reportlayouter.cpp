#include "reports/reportlayouter.h"

#include "reports/reportevaluator.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"

using namespace ReportUnits;

namespace {

class LayoutRun
{
public:
    LayoutRun(const Report &report, const ReportLayout &layout, int index, LaidOutReport &out)
        : m_layout(layout), m_index(index), m_out(out), m_eval(report, layout)
    {
        const QSizeF size = layout.page.sizeMm();
        m_pageSize = size;
        m_top = fromMm(layout.page.marginsMm.top());
        m_left = fromMm(layout.page.marginsMm.left());
        m_endless = layout.page.endless;
        double footers = 0;
        for (const ReportBand &band : layout.bands)
            if (band.kind == ReportBand::Kind::PageFooter)
                footers += fromMm(band.heightMm);
        m_footersHeight = footers;
        m_bottomLimit = fromMm(size.height() - layout.page.marginsMm.bottom()) - footers;
    }

    void run()
    {
        newPage(true);
        if (!m_layout.outlineTitle.isEmpty())
            m_out.outline.push_back({m_layout.outlineTitle, m_pageIndex, toMm(m_top), 0});
        placeAll(ReportBand::Kind::Header, -1);
        const int rows = m_layout.data ? m_layout.data->rowCount() : 0;
        bool hasDataBand = false;
        for (const ReportBand &band : m_layout.bands)
            hasDataBand = hasDataBand || band.kind == ReportBand::Kind::Data;
        if (hasDataBand) {
            for (int row = 0; row < rows; ++row)
                placeAll(ReportBand::Kind::Data, row);
        }
        placeAll(ReportBand::Kind::Footer, -1);
        finishPage();
    }

private:
    struct Measured
    {
        double height = 0;
        double growth = 0;
        std::vector<QStringList> lines; // per item
        std::vector<double> itemGrowth;
    };

    LaidOutPage &page() { return m_out.pages.back(); }

    void newPage(bool first)
    {
        LaidOutPage p;
        p.sizeMm = m_pageSize;
        p.layout = m_index;
        m_out.pages.push_back(std::move(p));
        m_pageIndex = int(m_out.pages.size()) - 1;
        m_y = m_top;
        if (first)
            placeAll(ReportBand::Kind::Title, -1, false);
        placeAll(ReportBand::Kind::PageHeader, -1, false);
        m_contentStart = m_y;
    }

    void finishPage()
    {
        double y = m_endless ? m_y : m_bottomLimit;
        for (const ReportBand &band : m_layout.bands) {
            if (band.kind != ReportBand::Kind::PageFooter)
                continue;
            const Measured m = measure(band, -1);
            put(band, m, -1, y);
            y += m.height;
        }
        if (m_endless) {
            const double bottom = fromMm(m_layout.page.marginsMm.bottom());
            page().sizeMm.setHeight(qMax(m_pageSize.height(), toMm(y + bottom)));
            const double right = fromMm(m_layout.page.marginsMm.right());
            page().sizeMm.setWidth(qMax(m_pageSize.width(), toMm(m_maxRight + right)));
        }
    }

    void placeAll(ReportBand::Kind kind, int row, bool mayBreak = true)
    {
        for (const ReportBand &band : m_layout.bands)
            if (band.kind == kind)
                place(band, row, mayBreak);
    }

    void place(const ReportBand &band, int row, bool mayBreak)
    {
        const Measured m = measure(band, row);
        if (mayBreak && !m_endless && m_y > m_contentStart &&
            (band.startsNewPage || m_y + m.height > m_bottomLimit + 0.01)) {
            finishPage();
            newPage(false);
        }
        if (!band.outlineText.isEmpty() || !band.outlineColumn.isEmpty()) {
            QString title = band.outlineText;
            if (!band.outlineColumn.isEmpty() && m_layout.data && row >= 0) {
                const int c = m_layout.data->columnIndex(band.outlineColumn);
                title =
                    ReportEvaluator::format(m_layout.data->value(row, c), ValueFormat::Text).text;
            }
            const int level = m_layout.outlineTitle.isEmpty() ? 0 : 1;
            m_out.outline.push_back({title, m_pageIndex, toMm(m_y), level});
        }
        put(band, m, row, m_y);
        m_y += m.height;
    }

    Measured measure(const ReportBand &band, int row)
    {
        Measured m;
        const size_t n = band.items.size();
        m.lines.resize(n);
        m.itemGrowth.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const ReportItem &item = band.items[i];
            if (!item.isText())
                continue;
            const QString text = m_eval.evaluate(item, row).text;
            const double w = fromMm(item.rectMm.width());
            m.lines[i] = ReportText::breakLines(text, item.style, w);
            if (item.grows) {
                const double needed = 2 * ReportText::paddingY() +
                                      m.lines[i].size() * ReportText::lineHeight(item.style);
                const double have = fromMm(item.rectMm.height());
                if (needed > have) {
                    m.itemGrowth[i] = needed - have;
                    m.growth = qMax(m.growth, needed - have);
                }
            }
        }
        m.height = fromMm(band.heightMm) + m.growth;
        return m;
    }

    void put(const ReportBand &band, const Measured &m, int row, double y)
    {
        auto &items = page().items;
        for (size_t i = 0; i < band.items.size(); ++i) {
            const ReportItem &item = band.items[i];
            QRectF r(m_left + fromMm(item.rectMm.x()), y + fromMm(item.rectMm.y()),
                     fromMm(item.rectMm.width()), fromMm(item.rectMm.height()));
            if (item.anchorBottom)
                r.translate(0, m.growth);
            else if (item.stretch)
                r.setHeight(r.height() + m.growth);
            else if (item.grows)
                r.setHeight(r.height() + m.itemGrowth[i]);
            m_maxRight = qMax(m_maxRight, r.right());
            PlacedItem placed;
            placed.item = &item;
            placed.rect = r;
            placed.row = row;
            placed.lines = m.lines[i];
            items.push_back(std::move(placed));
        }
    }

    const ReportLayout &m_layout;
    int m_index;
    LaidOutReport &m_out;
    ReportEvaluator m_eval;
    QSizeF m_pageSize;
    double m_top = 0;
    double m_left = 0;
    double m_y = 0;
    double m_contentStart = 0;
    double m_bottomLimit = 0;
    double m_footersHeight = 0;
    double m_maxRight = 0;
    int m_pageIndex = 0;
    bool m_endless = false;
};

} // namespace

QStringList LaidOutReport::linesOf(int page, const PlacedItem &placed) const
{
    QStringList lines = placed.lines;
    for (QString &line : lines)
        if (ReportEvaluator::hasPageTokens(line))
            line = ReportEvaluator::fillPageTokens(line, page + 1, pageCount());
    return lines;
}

namespace ReportLayouter {

LaidOutReport layout(const std::shared_ptr<const Report> &report)
{
    LaidOutReport out;
    out.report = report;
    for (size_t i = 0; i < report->layouts.size(); ++i) {
        LayoutRun run(*report, report->layouts[i], int(i), out);
        run.run();
    }
    return out;
}

} // namespace ReportLayouter
