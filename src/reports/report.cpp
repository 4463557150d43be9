/*
 * Builds report definitions. The ReportItem factories each set the kind and the fields it uses,
 * leaving the rest at their defaults; addLayout and addBand append an element and hand it back to
 * be filled in. Variables are stored and looked up under upper-case names, so every access must go
 * through the same conversion.
 */
#include "reports/report.h"

QSizeF PageSetup::sizeMm() const
{
    QSizeF size =
        customSizeMm.isValid() ? customSizeMm : QPageSize(paper).size(QPageSize::Millimeter);
    // The sides are swapped only when they disagree with the orientation: A4 is 210 x 297, so
    // landscape turns it into 297 x 210, while a custom size already wider than high stays as it
    // is in landscape.
    const bool wide = size.width() > size.height();
    if ((orientation == QPageLayout::Landscape) != wide)
        size.transpose();
    return size;
}

ReportItem ReportItem::textItem(const QRectF &mm, const QString &text, const TextStyle &style)
{
    ReportItem item;
    item.kind = Kind::Text;
    item.rectMm = mm;
    item.text = text;
    item.style = style;
    return item;
}

ReportItem ReportItem::field(const QRectF &mm, const QString &column, const TextStyle &style,
                             ValueFormat format)
{
    // The column name goes in `text`; the kind is set afterwards, over textItem's Text.
    ReportItem item = textItem(mm, column, style);
    item.kind = Kind::Field;
    item.format = format;
    return item;
}

ReportItem ReportItem::variable(const QRectF &mm, const QString &name, const TextStyle &style,
                                ValueFormat format)
{
    ReportItem item = textItem(mm, name, style);
    item.kind = Kind::Variable;
    item.format = format;
    return item;
}

ReportItem ReportItem::line(const QPointF &fromMm, const QPointF &toMm, double widthPt,
                            const QColor &color, bool dotted)
{
    ReportItem item;
    item.kind = Kind::Line;
    // The end points become opposite corners: (10,5) to (60,5) gives width 50 and height 0.
    item.rectMm = QRectF(fromMm, toMm);
    item.lineWidthPt = widthPt;
    item.lineColor = color;
    item.dotted = dotted;
    return item;
}

ReportItem ReportItem::rect(const QRectF &mm, double borderPt, const QColor &border,
                            const QColor &fill)
{
    ReportItem item;
    item.kind = Kind::Rect;
    item.rectMm = mm;
    item.lineWidthPt = borderPt;
    item.lineColor = border;
    // The fill shares the text background's field; an invalid colour, the default argument, means
    // none.
    item.style.background = fill;
    return item;
}

ReportItem ReportItem::pictureItem(const QRectF &mm, const QImage &image)
{
    ReportItem item;
    item.kind = Kind::Picture;
    item.rectMm = mm;
    item.picture = image;
    return item;
}

ReportItem ReportItem::custom(const QRectF &mm,
                              std::function<void(QPainter &, const QRectF &, int)> paint)
{
    ReportItem item;
    item.kind = Kind::Custom;
    item.rectMm = mm;
    item.paint = std::move(paint);
    return item;
}

ReportBand &ReportLayout::addBand(ReportBand::Kind kind, double heightMm)
{
    ReportBand band;
    band.kind = kind;
    band.heightMm = heightMm;
    bands.push_back(std::move(band));
    // Valid only until the next band is added, as the vector may move its elements; fill the band
    // in first.
    return bands.back();
}

ReportLayout &Report::addLayout(const PageSetup &page)
{
    ReportLayout layout;
    layout.page = page;
    layouts.push_back(std::move(layout));
    // As with bands, another addLayout may invalidate this reference.
    return layouts.back();
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name.toUpper(), value);
}

QVariant Report::variable(const QString &name) const
{
    // An unknown name gives an invalid QVariant; hasVariable tells it from a variable set to an
    // invalid value.
    return m_variables.value(name.toUpper());
}

bool Report::hasVariable(const QString &name) const
{
    return m_variables.contains(name.toUpper());
}

bool Report::hasOutline() const
{
    // Looks at the definition alone, so it can be true for a data band that turns out to have no
    // rows.
    for (const ReportLayout &layout : layouts) {
        if (!layout.outlineTitle.isEmpty())
            return true;
        for (const ReportBand &band : layout.bands)
            if (!band.outlineColumn.isEmpty() || !band.outlineText.isEmpty())
                return true;
    }
    return false;
}
