#include "reports/reportrenderer.h"

#include "reports/reportfonts.h"
#include "reports/reporttext.h"
#include "reports/reportunits.h"

#include <QPainter>

using namespace ReportUnits;

namespace ReportRenderer {

namespace {

const QColor kHitColor(255, 235, 59);
const QColor kCurrentHitColor(255, 152, 0);

// The rectangle of line `index` of `count`, vertically placed by the alignment.
QRectF lineRect(const PlacedItem &placed, int index, int count)
{
    const TextStyle &style = placed.item->style;
    const double lh = ReportText::lineHeight(style);
    const QRectF inner = placed.rect.adjusted(ReportText::paddingX(), ReportText::paddingY(),
                                              -ReportText::paddingX(), -ReportText::paddingY());
    double top = inner.top();
    const double block = lh * count;
    if (style.alignment & Qt::AlignVCenter)
        top = placed.rect.center().y() - block / 2;
    else if (style.alignment & Qt::AlignBottom)
        top = inner.bottom() - block;
    return QRectF(inner.left(), top + index * lh, inner.width(), lh);
}

double lineStartX(const QRectF &r, const QString &line, const TextStyle &style)
{
    const double w = ReportText::width(line, style);
    if (style.alignment & Qt::AlignRight)
        return r.right() - w;
    if (style.alignment & Qt::AlignHCenter)
        return r.left() + (r.width() - w) / 2;
    return r.left();
}

void drawJustified(QPainter &p, const QRectF &r, const QString &line, const TextStyle &style)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        return;
    }
    double total = 0;
    std::vector<double> widths;
    widths.reserve(size_t(words.size()));
    for (const QString &w : words) {
        widths.push_back(ReportText::width(w, style));
        total += widths.back();
    }
    const double gap = (r.width() - total) / (words.size() - 1);
    const double ascent = ReportFonts::metrics(style).ascent();
    double x = r.left();
    for (qsizetype i = 0; i < words.size(); ++i) {
        p.drawText(QPointF(x, r.top() + ascent), words.at(i));
        x += widths[size_t(i)] + gap;
    }
}

void paintText(QPainter &p, const LaidOutReport &report, int page, const PlacedItem &placed)
{
    const TextStyle &style = placed.item->style;
    if (style.background.isValid())
        p.fillRect(placed.rect, style.background);
    if (style.frame) {
        QPen pen(style.frameColor, fromPt(style.frameWidthPt));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(placed.rect);
    }
    if (placed.lines.isEmpty())
        return;
    const QStringList lines = report.linesOf(page, placed);
    p.setFont(ReportFonts::font(style));
    p.setPen(style.color);
    const int count = int(lines.size());
    // Clipping costs every PDF page a path per item: only a text that does not fit
    // its (not growing) rectangle is cut at its bottom.
    const bool clip =
        count * ReportText::lineHeight(style) > placed.rect.height() - ReportText::paddingY() + 1;
    if (clip) {
        p.save();
        p.setClipRect(placed.rect, Qt::IntersectClip);
    }
    for (int i = 0; i < count; ++i) {
        const QRectF r = lineRect(placed, i, count);
        const QString &line = lines.at(i);
        if (style.wrap && style.justify && i + 1 < count) {
            drawJustified(p, r, line, style);
            continue;
        }
        const double x = lineStartX(r, line, style);
        p.drawText(QPointF(x, r.top() + ReportFonts::metrics(style).ascent()), line);
    }
    if (clip)
        p.restore();
}

void paintItem(QPainter &p, const LaidOutReport &report, int page, const PlacedItem &placed)
{
    const ReportItem &item = *placed.item;
    switch (item.kind) {
    case ReportItem::Kind::Text:
    case ReportItem::Kind::Field:
    case ReportItem::Kind::Variable:
        paintText(p, report, page, placed);
        break;
    case ReportItem::Kind::Line: {
        QPen pen(item.lineColor, fromPt(item.lineWidthPt));
        pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(placed.rect.topLeft(), placed.rect.bottomRight());
        break;
    }
    case ReportItem::Kind::Rect: {
        if (item.style.background.isValid())
            p.fillRect(placed.rect, item.style.background);
        if (item.lineWidthPt > 0) {
            QPen pen(item.lineColor, fromPt(item.lineWidthPt));
            pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(placed.rect);
        }
        break;
    }
    case ReportItem::Kind::Picture:
        if (!item.picture.isNull())
            p.drawImage(placed.rect, item.picture);
        break;
    case ReportItem::Kind::Custom:
        if (item.paint) {
            p.save();
            try {
                item.paint(p, placed.rect, placed.row);
            } catch (...) {
                p.restore();
                throw;
            }
            p.restore();
        }
        break;
    }
}

} // namespace

void paintPage(QPainter &painter, const LaidOutReport &report, int page,
               const std::vector<TextHit> &highlights, int current)
{
    if (page < 0 || page >= report.pageCount())
        return;
    for (size_t i = 0; i < highlights.size(); ++i) {
        const TextHit &hit = highlights[i];
        if (hit.page == page)
            painter.fillRect(hitRect(report, hit),
                             int(i) == current ? kCurrentHitColor : kHitColor);
    }
    for (const PlacedItem &placed : report.pages[size_t(page)].items)
        paintItem(painter, report, page, placed);
}

void paintPageAt(QPainter &painter, const LaidOutReport &report, int page, double dpiX, double dpiY,
                 const std::vector<TextHit> &highlights, int current)
{
    painter.save();
    painter.scale(dpiX / kDpi, dpiY / kDpi);
    paintPage(painter, report, page, highlights, current);
    painter.restore();
}

QRectF hitRect(const LaidOutReport &report, const TextHit &hit)
{
    const PlacedItem &placed = report.pages[size_t(hit.page)].items[size_t(hit.item)];
    const QStringList lines = report.linesOf(hit.page, placed);
    const TextStyle &style = placed.item->style;
    const QRectF r = lineRect(placed, hit.line, int(lines.size()));
    const QString &line = lines.at(hit.line);
    const double x = lineStartX(r, line, style);
    const double before = ReportText::width(line.left(hit.start), style);
    const double width = ReportText::width(line.mid(hit.start, hit.length), style);
    return QRectF(x + before, r.top(), width, r.height());
}

std::vector<TextHit> find(const LaidOutReport &report, const QString &needle)
{
    std::vector<TextHit> hits;
    if (needle.isEmpty())
        return hits;
    for (int p = 0; p < report.pageCount(); ++p) {
        const auto &items = report.pages[size_t(p)].items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].lines.isEmpty())
                continue;
            const QStringList lines = report.linesOf(p, items[i]);
            for (int l = 0; l < lines.size(); ++l) {
                qsizetype at = 0;
                while ((at = lines.at(l).indexOf(needle, at, Qt::CaseInsensitive)) >= 0) {
                    hits.push_back({p, int(i), l, int(at), int(needle.size())});
                    at += needle.size();
                }
            }
        }
    }
    return hits;
}

} // namespace ReportRenderer
