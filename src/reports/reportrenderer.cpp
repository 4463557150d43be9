/*
 * Draws laid-out report pages with a QPainter and locates text on them. paintPage works in
 * reference units; paintPageAt first scales the painter from a resolution to those units, and
 * paintOnSheet applies the offset and scale that placeOnSheet computed. findOnPage records a hit
 * as page, item, line and character indexes, and hitRect turns these back into a rectangle.
 * Drawing and hitRect place lines through the same helpers, so a change to text placement belongs
 * there, or the highlights drift from the words.
 */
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
    // The lines are placed as one block. With 3 lines of height 10 and a centre at 50, the block
    // starts at 35 and the lines at 35, 45 and 55. A block taller than the item starts above it
    // when centred.
    if (style.alignment & Qt::AlignVCenter)
        top = placed.rect.center().y() - block / 2;
    else if (style.alignment & Qt::AlignBottom)
        top = inner.bottom() - block;
    return QRectF(inner.left(), top + index * lh, inner.width(), lh);
}

// A line of a style that shrinks is drawn small enough to fit its item; the line's
// place and height stay those of the style's own size.
TextStyle lineStyle(const TextStyle &style, const QString &line, double room)
{
    if (!style.shrink || style.wrap)
        return style;
    const double w = ReportText::width(line, style);
    // An empty line has width 0 and must leave here, as the width is a divisor below.
    if (w <= room || w <= 0)
        return style;
    TextStyle smaller = style;
    // Whole reference pixels: step down until the text fits.
    int pixels = int(ReportUnits::fontPixels(style.pointSize) * room / w);
    // The proportional guess comes first: 40 pixels, room 150 and width 200 start at 30. Glyph
    // widths need not scale exactly, so the guess is measured too. The smallest size tried is 2
    // pixels, even if the text is still too wide.
    for (; pixels > 1; --pixels) {
        smaller.pointSize = ReportUnits::pointsOfPixels(pixels);
        if (ReportText::width(line, smaller) <= room)
            break;
    }
    return smaller;
}

// Expects the style that lineStyle returned, so that a shrunk line is aligned by its drawn width.
double lineStartX(const QRectF &r, const QString &line, const TextStyle &style)
{
    const double w = ReportText::width(line, style);
    if (style.alignment & Qt::AlignRight)
        return r.right() - w;
    if (style.alignment & Qt::AlignHCenter)
        return r.left() + (r.width() - w) / 2;
    return r.left();
}

// A justified line: its words with the blanks between them widened to fill the
// line. Where each word starts (x) and its characters within the line.
struct JustifiedWord
{
    qsizetype start;
    qsizetype length;
    // On the page, not relative to the line; stays 0 until all the widths are known and the gap
    // can be computed.
    double x;
    double width;
};

// The last line of an item keeps its natural spacing: of 3 lines, 0 and 1 are justified and 2 is
// not.
bool isJustified(const PlacedItem &placed, int index, int count)
{
    const TextStyle &style = placed.item->style;
    return style.wrap && style.justify && index + 1 < count;
}

std::vector<JustifiedWord> justifiedWords(const QRectF &r, const QString &line,
                                          const TextStyle &style)
{
    std::vector<JustifiedWord> words;
    qsizetype i = 0;
    while (i < line.size()) {
        // Only the plain space separates words; a tab or a no-break space stays inside its word.
        while (i < line.size() && line.at(i) == QLatin1Char(' '))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != QLatin1Char(' '))
            ++i;
        if (i > start)
            words.push_back(
                {start, i - start, 0, ReportText::width(line.mid(start, i - start), style)});
    }
    // With fewer than two words there is no gap to widen, and the division below would be by zero.
    // A single word keeps its natural place, leading blanks included.
    if (words.size() < 2) {
        const double x = r.left();
        for (JustifiedWord &w : words)
            w.x = x + ReportText::width(line.left(w.start), style);
        return words;
    }
    double total = 0;
    for (const JustifiedWord &w : words)
        total += w.width;
    const double gap = (r.width() - total) / double(words.size() - 1);
    double x = r.left();
    for (JustifiedWord &w : words) {
        w.x = x;
        x += w.width + gap;
    }
    return words;
}

// Where character `pos` of a justified line stands: within a word by the word's
// own widths, within the blanks spread over the gap.
double justifiedX(const std::vector<JustifiedWord> &words, const QString &line, qsizetype pos,
                  const TextStyle &style)
{
    for (size_t w = 0; w < words.size(); ++w) {
        const JustifiedWord &word = words[w];
        // Both ends count as the word, so a hit that stops at the end of a word ends at its last
        // character and not somewhere in the gap.
        if (pos <= word.start + word.length && pos >= word.start)
            return word.x + ReportText::width(line.mid(word.start, pos - word.start), style);
        if (pos < word.start) {
            if (w == 0)
                return word.x;
            const JustifiedWord &before = words[w - 1];
            const double from = before.x + before.width;
            const qsizetype blanks = word.start - (before.start + before.length);
            const qsizetype into = pos - (before.start + before.length);
            // If the word before ends at 20 and the next starts at 35 with two blanks between
            // them, the position after the first blank is 20 + 15 * 1 / 2 = 27.5.
            return from + (word.x - from) * double(into) / double(qMax<qsizetype>(1, blanks));
        }
    }
    return words.empty() ? 0 : words.back().x + words.back().width;
}

void drawJustified(QPainter &p, const QRectF &r, const QString &line, const TextStyle &style)
{
    // drawText takes the baseline, while the line's rectangle gives the top, hence the ascent.
    // Font and pen are those paintText has set.
    const double ascent = ReportFonts::metrics(style).ascent();
    for (const JustifiedWord &w : justifiedWords(r, line, style))
        p.drawText(QPointF(w.x, r.top() + ascent), line.mid(w.start, w.length));
}

void paintText(QPainter &p, const PlacedItem &placed, int page, int pageCount)
{
    const TextStyle &style = placed.item->style;
    if (style.background.isValid())
        p.fillRect(placed.rect, style.background);
    if (style.frame) {
        QPen pen(style.frameColor, fromPt(style.frameWidthPt));
        p.setPen(pen);
        // drawRect also fills with the painter's current brush, which would cover the background
        // just painted.
        p.setBrush(Qt::NoBrush);
        p.drawRect(placed.rect);
    }
    if (placed.lines.isEmpty())
        return;
    // findOnPage and hitRect ask for the lines in the same way, so a hit's line index means the
    // same line here.
    const QStringList lines = pageLines(placed, page, pageCount);
    p.setFont(ReportFonts::font(style));
    p.setPen(style.color);
    const int count = int(lines.size());
    // Clipping costs every PDF page a path per item: only a text that does not fit
    // its (not growing) rectangle is cut at its bottom.
    const bool clip =
        count * ReportText::lineHeight(style) > placed.rect.height() - ReportText::paddingY() + 1;
    if (clip) {
        p.save();
        // Intersecting keeps a clip the caller may have set; replacing it would let text out of
        // that area.
        p.setClipRect(placed.rect, Qt::IntersectClip);
    }
    for (int i = 0; i < count; ++i) {
        const QRectF r = lineRect(placed, i, count);
        const QString &line = lines.at(i);
        // Justified lines can skip lineStyle, because they wrap and lineStyle returns wrapping
        // styles unchanged. hitRect makes the same choice.
        if (isJustified(placed, i, count)) {
            drawJustified(p, r, line, style);
            continue;
        }
        const TextStyle drawn = lineStyle(style, line, r.width());
        if (drawn.pointSize != style.pointSize)
            p.setFont(ReportFonts::font(drawn));
        const double x = lineStartX(r, line, drawn);
        // The ascent is that of the full-size style, so a shrunk line stands on the same baseline
        // as an unshrunk one.
        p.drawText(QPointF(x, r.top() + ReportFonts::metrics(style).ascent()), line);
        if (drawn.pointSize != style.pointSize)
            p.setFont(ReportFonts::font(style));
    }
    if (clip)
        p.restore();
}

void paintItem(QPainter &p, const PlacedItem &placed, int page, int pageCount)
{
    const ReportItem &item = *placed.item;
    switch (item.kind) {
    case ReportItem::Kind::Text:
    case ReportItem::Kind::Field:
    case ReportItem::Kind::Variable:
        paintText(p, placed, page, pageCount);
        break;
    case ReportItem::Kind::Line: {
        QPen pen(item.lineColor, fromPt(item.lineWidthPt));
        pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
        // Qt's default square cap would lengthen the line by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(placed.rect.topLeft(), placed.rect.bottomRight());
        break;
    }
    case ReportItem::Kind::Rect: {
        if (item.style.background.isValid())
            p.fillRect(placed.rect, item.style.background);
        // A pen of width 0 is not invisible in Qt but draws a one-pixel outline, so a rectangle
        // without a border has to skip the drawing.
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
            // The item's own paint function may change pen, font or transform; the state is put
            // back for the items after it, also when it throws.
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

void paintPage(QPainter &painter, const LaidOutPage &laid, int page, int pageCount,
               const std::vector<TextHit> &highlights, int current)
{
    // The colours are opaque, so the highlights go down before the items and the text is drawn
    // over them. `current` is an index into `highlights`; -1 matches none.
    for (size_t i = 0; i < highlights.size(); ++i) {
        const TextHit &hit = highlights[i];
        if (hit.page == page)
            painter.fillRect(hitRect(laid, page, pageCount, hit),
                             int(i) == current ? kCurrentHitColor : kHitColor);
    }
    for (const PlacedItem &placed : laid.items)
        paintItem(painter, placed, page, pageCount);
}

void paintPage(QPainter &painter, const LaidOutReport &report, int page,
               const std::vector<TextHit> &highlights, int current)
{
    if (page < 0 || page >= report.pageCount())
        return;
    paintPage(painter, report.pages[size_t(page)], page, report.pageCount(), highlights, current);
}

void paintPageAt(QPainter &painter, const LaidOutPage &laid, int page, int pageCount, double dpiX,
                 double dpiY, const std::vector<TextHit> &highlights, int current)
{
    painter.save();
    painter.scale(dpiX / kDpi, dpiY / kDpi);
    paintPage(painter, laid, page, pageCount, highlights, current);
    painter.restore();
}

void paintPageAt(QPainter &painter, const LaidOutReport &report, int page, double dpiX, double dpiY,
                 const std::vector<TextHit> &highlights, int current)
{
    if (page < 0 || page >= report.pageCount())
        return;
    paintPageAt(painter, report.pages[size_t(page)], page, report.pageCount(), dpiX, dpiY,
                highlights, current);
}

// Sizes and margins are in millimetres, the resulting offset in reference units. Without `paper`
// the sheet is the page itself, and scale and offset keep their defaults.
SheetPlacement placeOnSheet(const LaidOutPage &laid, const Report &report, const PageSetup *paper)
{
    SheetPlacement sheet;
    sheet.sheetMm = laid.sizeMm;
    if (!paper)
        return sheet;
    // Margins stay zero when the page's layout index is out of range, so the whole page then
    // counts as the printed area.
    QMarginsF own;
    if (laid.layout >= 0 && size_t(laid.layout) < report.layouts.size())
        own = report.layouts[size_t(laid.layout)].page.marginsMm;
    const QRectF printed = QRectF(QPointF(0, 0), laid.sizeMm).marginsRemoved(own);
    sheet.sheetMm = paper->sizeMm();
    const QRectF room = QRectF(QPointF(0, 0), sheet.sheetMm).marginsRemoved(paper->marginsMm);
    // An empty printed area would be a divisor of zero, and margins that use up the paper leave no
    // room to scale into.
    if (printed.isEmpty() || room.isEmpty())
        return sheet;
    // The smaller ratio makes both directions fit: 200 x 280 into 100 x 200 gives 0.5. It may also
    // exceed 1 and enlarge.
    sheet.scale = qMin(room.width() / printed.width(), room.height() / printed.height());
    // Centres the printed area in the room, then steps back by its scaled margin, because the
    // offset moves the page's corner. In that example, with the room at (10, 10) and the printed
    // area at (20, 20), the corner is (10, 10) + (0, 30) - (10, 10) = (0, 30).
    const QPointF corner = room.topLeft() +
                           QPointF(room.width() - printed.width() * sheet.scale,
                                   room.height() - printed.height() * sheet.scale) /
                               2 -
                           printed.topLeft() * sheet.scale;
    sheet.offset = QPointF(fromMm(corner.x()), fromMm(corner.y()));
    return sheet;
}

void paintOnSheet(QPainter &painter, const SheetPlacement &sheet, const LaidOutPage &laid, int page,
                  int pageCount, const std::vector<TextHit> &highlights, int current)
{
    painter.save();
    // The offset is in unscaled units, so it must come before the scale, which would otherwise
    // multiply it.
    painter.translate(sheet.offset);
    painter.scale(sheet.scale, sheet.scale);
    paintPage(painter, laid, page, pageCount, highlights, current);
    painter.restore();
}

QRectF hitRect(const LaidOutPage &laid, int page, int pageCount, const TextHit &hit)
{
    // Indexes that do not fit this page give an empty rectangle, so a hit from another layout
    // draws nothing when out of range.
    if (hit.item < 0 || size_t(hit.item) >= laid.items.size())
        return {};
    const PlacedItem &placed = laid.items[size_t(hit.item)];
    const QStringList lines = pageLines(placed, page, pageCount);
    if (hit.line < 0 || hit.line >= lines.size())
        return {};
    const TextStyle &style = placed.item->style;
    const int count = int(lines.size());
    const QRectF r = lineRect(placed, hit.line, count);
    const QString &line = lines.at(hit.line);
    if (isJustified(placed, hit.line, count)) {
        const auto words = justifiedWords(r, line, style);
        const double from = justifiedX(words, line, hit.start, style);
        const double to = justifiedX(words, line, hit.start + hit.length, style);
        return QRectF(from, r.top(), to - from, r.height());
    }
    // Widths are measured in the shrunk style, but the height stays that of the full-size line.
    const TextStyle drawn = lineStyle(style, line, r.width());
    const double x = lineStartX(r, line, drawn);
    const double before = ReportText::width(line.left(hit.start), drawn);
    const double width = ReportText::width(line.mid(hit.start, hit.length), drawn);
    return QRectF(x + before, r.top(), width, r.height());
}

QRectF hitRect(const LaidOutReport &report, const TextHit &hit)
{
    if (hit.page < 0 || hit.page >= report.pageCount())
        return {};
    return hitRect(report.pages[size_t(hit.page)], hit.page, report.pageCount(), hit);
}

// Appends to `hits` without clearing it, so calls for successive pages build one list in page,
// item and line order.
void findOnPage(const LaidOutPage &laid, int page, int pageCount, const QString &needle,
                std::vector<TextHit> &hits)
{
    // An empty needle matches everywhere with length 0, and the loop below would not advance.
    if (needle.isEmpty())
        return;
    const auto &items = laid.items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].lines.isEmpty())
            continue;
        const QStringList lines = pageLines(items[i], page, pageCount);
        for (int l = 0; l < lines.size(); ++l) {
            qsizetype at = 0;
            // Lines are searched one by one, so text broken over two lines is not found.
            while ((at = lines.at(l).indexOf(needle, at, Qt::CaseInsensitive)) >= 0) {
                hits.push_back({page, int(i), l, int(at), int(needle.size())});
                // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1.
                at += needle.size();
            }
        }
    }
}

std::vector<TextHit> find(const LaidOutReport &report, const QString &needle)
{
    std::vector<TextHit> hits;
    for (int p = 0; p < report.pageCount(); ++p)
        findOnPage(report.pages[size_t(p)], p, report.pageCount(), needle, hits);
    return hits;
}

} // namespace ReportRenderer
