#pragma once

#include "reports/report.h"

#include <QStringList>

// How a text item's text sits in its rectangle, in reference units: the gaps
// inside the rectangle, the line height and the breaking into lines. Layout and
// drawing both use these, so a text breaks the same way wherever it is drawn.
namespace ReportText {

double paddingX();
double paddingY();
double lineHeight(const TextStyle &style);
// Breaks at blanks (within a long word where it must) when the style wraps; at
// line feeds always.
QStringList breakLines(const QString &text, const TextStyle &style, double width);
double width(const QString &text, const TextStyle &style);

} // namespace ReportText
