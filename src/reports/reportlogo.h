#pragma once

#include <QImage>
#include <QSizeF>

// The program's logo as the reports print it in their page footers.
namespace ReportLogo {

// A transparent strip of `mm` drawn at `dpi`, the logo at its left, as tall as the
// strip and in its own proportions; empty of it where the picture cannot be read.
QImage strip(const QSizeF &mm, double dpi = 600);

} // namespace ReportLogo
