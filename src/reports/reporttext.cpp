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

namespace {

// Most texts of a long report are short of their box by far: the sum of their
// characters' advances says so without shaping them (a million rows shaped to learn
// that each fits would take seconds), and says as much of most texts far too long.
// The margins cover what kerning widens or narrows; a text near its box's width is
// shaped and measured exactly.
bool fitsOnOneLine(const QString &text, const TextStyle &style, double avail)
{
    const double bound = ReportFonts::widthBound(style, text);
    if (bound >= 0 && bound * 1.02 + 0.5 <= avail)
        return true;
    // Well over its box no kerning brings it back (the journal's fonts narrow a line by
    // a few hundredths at most): broken into lines without being shaped twice.
    if (bound >= 0 && bound * 0.95 > avail)
        return false;
    return width(text, style) <= avail;
}

} // namespace

QStringList breakLines(const QString &text, const TextStyle &style, double width_)
{
    const bool hasFeeds = text.contains(QLatin1Char('\n'));
    if (!style.wrap)
        return hasFeeds ? text.split(QLatin1Char('\n')) : QStringList{text};
    const double avail = width_ - 2 * paddingX();
    if (!hasFeeds && fitsOnOneLine(text, style, avail))
        return {text};
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty() || fitsOnOneLine(paragraph, style, avail)) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, ReportFonts::font(style));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1.0, avail));
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace ReportText
