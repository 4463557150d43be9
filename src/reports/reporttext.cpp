/*
 * Measures text with its style's font metrics and breaks it for a rectangle: breakLines() takes
 * the side gaps off the width and brings in QTextLayout only for a paragraph too wide for what is
 * left.
 */
#include "reports/reporttext.h"

#include "reports/reportfonts.h"
#include "reports/reportunits.h"

#include <QTextLayout>

namespace ReportText {

double paddingX()
{
    return ReportUnits::fromMm(0.5);
}
double paddingY()
{
    return ReportUnits::fromMm(0.3);
}

double lineHeight(const TextStyle &style)
{
    return ReportFonts::metrics(style).height();
}

double width(const QString &text, const TextStyle &style)
{
    return ReportFonts::metrics(style).horizontalAdvance(text);
}

QStringList breakLines(const QString &text, const TextStyle &style, double width_)
{
    const bool hasFeeds = text.contains(QLatin1Char('\n'));
    if (!style.wrap)
        return hasFeeds ? text.split(QLatin1Char('\n')) : QStringList{text};
    const double avail = width_ - 2 * paddingX();
    if (!hasFeeds && width(text, style) <= avail)
        return {text};
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        // An empty paragraph stays as an empty line, so "a", two line feeds and "b" give three
        // lines.
        if (paragraph.isEmpty() || width(paragraph, style) <= avail) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, ReportFonts::font(style));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A rectangle narrower than its two gaps makes avail negative; the floor keeps the
            // line width positive.
            line.setLineWidth(qMax(1.0, avail));
            // Trimming drops the blank at which the line broke, which width() would otherwise
            // count.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace ReportText
