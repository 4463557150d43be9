#pragma once

#include "reports/report.h"

#include <QFont>
#include <QFontMetricsF>

// The fonts of report texts, sized in reference pixels (ReportUnits). Families the
// layouts name but the system may lack map to ones of the same widths that it has:
// Arial and Tahoma to Liberation Sans (Arial's metrics; Tahoma's digits are as wide),
// Verdana to DejaVu Sans (Verdana's proportions).
namespace ReportFonts {

QString family(const QString &requested);
// Cached per style; valid for the whole run.
const QFont &font(const TextStyle &style);
const QFontMetricsF &metrics(const TextStyle &style);
// The sum of the text's characters' own advances, without shaping: at least the
// shaped width, as kerning and ligatures in these fonts only narrow a line (nearly:
// see ReportText). -1 when a character lies beyond the advances kept.
double widthBound(const TextStyle &style, const QString &text);

} // namespace ReportFonts
