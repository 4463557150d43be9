#pragma once

#include "reports/exportresult.h"
#include "reports/report.h"

#include <memory>

class QWidget;

// A report as an XML Spreadsheet 2003 file, one sheet, written row by row as the
// bands are evaluated (nothing of the document is held in memory). The columns are
// the distinct left edges of the text items, the rows the distinct tops of the
// items within each band; amounts are numbers with two decimals, dates are dates,
// and fonts, colours and backgrounds follow the items. Each layout's title, page
// header and page footer appear once. A progress dialog shows up when the writing
// lasts beyond half a second (only with a `progressParent`); the file is written
// beside the target and renamed over it once complete.
namespace SpreadsheetWriter {

ExportResult write(const Report &report, const QString &path, QWidget *progressParent = nullptr);

} // namespace SpreadsheetWriter
